// COPY … FROM STDIN: rows in COPY's text format, buffered into large messages;
// COPY … TO STDOUT: the rows as the server streams them, unescaped in place.
#include "catalogue/server/Pg.h"

namespace tarnwick::pg {

namespace {

// Big enough that a batch goes out in few messages, small enough to stay cheap.
constexpr qsizetype copyBufferBytes = 64 * 1024;

// A null goes out as a bare \N. A value that itself reads \N has its backslash doubled, so the
// server cannot take it for a null. Tab, line feed and carriage return are escaped because COPY's
// text format uses them to separate fields and rows.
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
    // A COPY not finished by finish() is cancelled here, so none of its rows are stored. The
    // earlier error is put back because end() replaces it with the server's report of the
    // cancellation.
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

// Serves both addRow() overloads. True may mean only that the row is buffered: what the server
// thinks of a row, such as a malformed date, is reported by finish(). A false return leaves no
// COPY in progress, so the batch cannot be carried on after it.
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
            // Fields of this row may already be in line_; cancelling drops them with the rest. The
            // message is set after end(), which would otherwise overwrite it with the server's
            // answer.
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
    // The buffer is sent only after a whole row, once it holds 65536 bytes or more. At 65530
    // bytes, a row of 10 brings it to 65540 and sends it all; the remainder below the limit waits
    // for end().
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
        // When an earlier addRow() ended the COPY, its error is still there and says more than
        // this one, so it is kept.
        if (connection_.lastError().isEmpty())
            connection_.setError(QStringLiteral("No COPY is in progress."));
        return false;
    }
    return end(nullptr);
}

// A null cancelReason completes the COPY; any other text makes the server fail it and discard
// every row sent. active_ is cleared first so that the destructor does not end the same COPY
// again.
bool CopyIn::end(const char *cancelReason)
{
    active_ = false;
    PGconn *conn = connection_.conn_;
    bool ok = true;
    if (!cancelReason && !line_.isEmpty())
        ok = PQputCopyData(conn, line_.constData(), int(line_.size())) == 1;
    line_.clear();
    // If the last buffer could not be sent, the end is turned into a cancel, so the server does
    // not store a batch that lacks its final rows.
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
            // Only the first failure is recorded. The loop still reads on to the null result,
            // without which libpq would not accept the next command.
            ok = false;
            connection_.setError(result.lastError());
        }
    }
    if (ok)
        connection_.lastError_.clear();
    return ok && !cancelReason;
}

namespace {

// Returns -1 for a character that is no digit in `base`. The 99 is above either base in use; '9'
// in base 8 gives 9, which is not below 8, and so -1 too.
int digitValue(char c, int base)
{
    const int value = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    return value < base ? value : -1;
}

// Undoes COPY's text escapes in [from, end), writing from `from` on; the
// unescaped bytes are never longer. Returns the new end.
char *unescape(char *from, char *end)
{
    char *out = from;
    for (char *in = from; in < end; ++in) {
        // A backslash with nothing after it is kept as it is, since reading on would leave the
        // field.
        if (*in != '\\' || in + 1 == end) {
            *out++ = *in;
            continue;
        }
        const char c = *++in;
        switch (c) {
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'v': *out++ = '\v'; break;
        case 'x':
            if (in + 1 < end && digitValue(in[1], 16) >= 0) {
                // One or two hex digits: \x41 gives 4 * 16 + 1 = 65, the letter A.
                int value = digitValue(*++in, 16);
                if (in + 1 < end && digitValue(in[1], 16) >= 0)
                    value = value * 16 + digitValue(*++in, 16);
                *out++ = char(value);
            } else {
                *out++ = c;
            }
            break;
        default:
            if (digitValue(c, 8) >= 0) {
                // One to three octal digits: \101 gives 1, then 8, then 65, again the letter A.
                int value = digitValue(c, 8);
                for (int i = 0; i < 2 && in + 1 < end && digitValue(in[1], 8) >= 0; ++i)
                    value = value * 8 + digitValue(*++in, 8);
                *out++ = char(value);
            } else {
                *out++ = c; // a backslash, or any other character taken as itself
            }
        }
    }
    return out;
}

} // namespace

CopyOut::CopyOut(Connection &connection, const char *sql) : connection_(connection)
{
    Result start = connection.exec(sql);
    if (start.status() == PGRES_COPY_OUT)
        active_ = true;
    else if (start.ok())
        connection.setError(QStringLiteral("The command is not a COPY … TO STDOUT."));
}

CopyOut::~CopyOut()
{
    if (row_)
        PQfreemem(row_);
    if (!active_)
        return;
    // Rows left unread: cancel the COPY and drain what is already on its way.
    const QString before = connection_.lastError();
    PGconn *conn = connection_.conn_;
    if (PGcancel *cancel = PQgetCancel(conn)) {
        char text[256];
        PQcancel(cancel, text, int(sizeof text));
        PQfreeCancel(cancel);
    }
    char *buffer = nullptr;
    // PQgetCopyData() returns -1 at the end and -2 on failure, so either stops the loop. The
    // results must be read as well before the connection can take another command.
    while (PQgetCopyData(conn, &buffer, 0) > 0)
        PQfreemem(buffer);
    while (PGresult *result = PQgetResult(conn))
        PQclear(result);
    connection_.setError(before);
}

bool CopyOut::fail()
{
    active_ = false;
    ok_ = false;
    return false;
}

// The fields are views into `row`, so they hold only until the next call of next() or the
// destructor frees it. The end of the row closes the last field as a tab would: "a", tab, \N, tab
// gives a, a null and an empty value.
bool CopyOut::parse(char *row, int length)
{
    fields_.clear();
    char *end = row + length;
    if (end > row && end[-1] == '\n')
        --end;
    char *start = row;
    for (char *at = row;; ++at) {
        if (at < end && *at != '\t')
            continue;
        Field field;
        // This has to be tested before unescaping: a value that reads \N arrives as \\N, three
        // bytes long, and is not confused with a null.
        if (at - start == 2 && start[0] == '\\' && start[1] == 'N') {
            field.null = true;
        } else {
            char *last = unescape(start, at);
            field.bytes = QByteArrayView(start, last - start);
        }
        fields_.push_back(field);
        if (at == end)
            return true;
        start = at + 1;
    }
}

// False means either the end or a failure; ok_ and the connection's error tell which. Once the
// rows have ended well, further calls return false without setting an error.
bool CopyOut::next()
{
    if (row_) {
        PQfreemem(row_);
        row_ = nullptr;
    }
    if (!active_) {
        if (!ok_ && connection_.lastError().isEmpty())
            connection_.setError(QStringLiteral("No COPY is in progress."));
        return false;
    }
    PGconn *conn = connection_.conn_;
    const int length = PQgetCopyData(conn, &row_, 0);
    if (length > 0) {
        ++rowsCopied_;
        return parse(row_, length);
    }
    if (length == -2) {
        connection_.setErrorFromConnection();
        return fail();
    }
    // The end of the rows: the server's word on the whole COPY follows.
    active_ = false;
    ok_ = true;
    // A COPY that fails midway also ends its rows, and the error comes only in these results. Rows
    // already handed out are therefore known to be complete only after this loop.
    while (PGresult *pgResult = PQgetResult(conn)) {
        Result result(pgResult);
        if (!result.ok() && ok_) {
            ok_ = false;
            connection_.setError(result.lastError());
        }
    }
    if (ok_)
        connection_.lastError_.clear();
    return false;
}

} // namespace tarnwick::pg
