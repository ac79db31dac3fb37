// COPY … FROM STDIN: rows in COPY's text format, buffered into large messages.
#include "catalogue/server/Pg.h"

namespace tarnwick::pg {

namespace {

// Big enough that a batch goes out in few messages, small enough to stay cheap.
constexpr qsizetype copyBufferBytes = 64 * 1024;

void appendCopyField(QByteArray &line, const Param &field)
{
    if (field.isNull()) {
        line.append("\\N");
        return;
    }
    for (const char c : field.bytes()) {
        switch (c) {
        case '\\': line.append("\\\\"); break;
        case '\t': line.append("\\t"); break;
        case '\n': line.append("\\n"); break;
        case '\r': line.append("\\r"); break;
        default: line.append(c);
        }
    }
}

} // namespace

CopyIn::CopyIn(Connection &connection, const char *sql) : connection_(connection)
{
    Result start = connection.exec(sql);
    if (start.status() == PGRES_COPY_IN) {
        active_ = true;
        line_.reserve(copyBufferBytes + 1024);
    } else if (start.ok()) {
        connection.setError(QStringLiteral("The command is not a COPY … FROM STDIN."));
    }
}

CopyIn::~CopyIn()
{
    if (active_) {
        const QString before = connection_.lastError();
        end("the program abandoned the batch");
        connection_.setError(before);
    }
}

bool CopyIn::addRow(std::initializer_list<Param> row)
{
    return add(row);
}

bool CopyIn::addRow(const Params &row)
{
    return add(row);
}

template <class Row>
bool CopyIn::add(const Row &row)
{
    if (!active_) {
        connection_.setError(QStringLiteral("No COPY is in progress."));
        return false;
    }
    bool first = true;
    for (const Param &field : row) {
        if (field.bytes().contains('\0')) {
            end("a value holds a NUL character");
            connection_.setError(QStringLiteral("A value holds a NUL character, which the server cannot store."));
            return false;
        }
        if (!first)
            line_.append('\t');
        first = false;
        appendCopyField(line_, field);
    }
    line_.append('\n');
    if (line_.size() < copyBufferBytes)
        return true;
    const bool sent = PQputCopyData(connection_.conn_, line_.constData(), int(line_.size())) == 1;
    line_.clear();
    if (!sent) {
        connection_.setErrorFromConnection();
        end("the connection failed");
        return false;
    }
    return true;
}

bool CopyIn::finish()
{
    if (!active_) {
        if (connection_.lastError().isEmpty())
            connection_.setError(QStringLiteral("No COPY is in progress."));
        return false;
    }
    return end(nullptr);
}

bool CopyIn::end(const char *cancelReason)
{
    active_ = false;
    PGconn *conn = connection_.conn_;
    bool ok = true;
    if (!cancelReason && !line_.isEmpty())
        ok = PQputCopyData(conn, line_.constData(), int(line_.size())) == 1;
    line_.clear();
    if (PQputCopyEnd(conn, ok ? cancelReason : "the connection failed") != 1)
        ok = false;
    if (!ok)
        connection_.setErrorFromConnection();
    // The server answers with the COPY's outcome; a connection that cannot
    // take the end keeps reporting COPY_IN, so stop there.
    while (PGresult *pgResult = PQgetResult(conn)) {
        Result result(pgResult);
        if (result.status() == PGRES_COPY_IN) {
            ok = false;
            break;
        }
        if (result.ok()) {
            rowsCopied_ = result.affectedRows();
        } else if (ok) {
            ok = false;
            connection_.setError(result.lastError());
        }
    }
    if (ok)
        connection_.lastError_.clear();
    return ok && !cancelReason;
}

} // namespace tarnwick::pg
