/*
 * Runs SQL over one libpq connection and turns libpq's results and messages into Qt types. A
 * command with parameters passes ready() and checkParams(), travels as text and comes back through
 * finish(), which takes over the PGresult and records the error text and SQLSTATE on the
 * connection. Errors of the connection itself are first searched for the password that open()
 * kept. Transaction builds on these commands and consults libpq's transaction status and the
 * command tag, so that a failed block is not reported as committed.
 */
#include "catalogue/server/Pg.h"
#include "catalogue/server/PgMessage.h"

#include <QRegularExpression>

#include <cstring>

namespace tarnwick::pg {

namespace {

QString messageText(const char *message)
{
    return serverMessage(message);
}

// libpq's complaints about a connection string it cannot read quote pieces
// of that string (a whole URI at times, password included); only the kind of
// fault is kept, with the separators its messages name.
QString withoutQuotedParts(const QString &text)
{
    // In a message such as: missing "=" after "abc", the first quoted part is a known separator
    // and stays, while the second becomes "…". Text between the matches is copied as it is.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    static const QStringList separators = {QStringLiteral("="), QStringLiteral(":"), QStringLiteral("/"),
                                           QStringLiteral("]")};
    QString result;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &match : quoted.globalMatch(text)) {
        result += text.mid(done, match.capturedStart() - done);
        result += separators.contains(match.captured(1)) ? match.captured(0) : QStringLiteral("\"…\"");
        done = match.capturedEnd();
    }
    return result + text.mid(done);
}

QString describeServer(PGconn *conn)
{
    const auto part = [](const char *value) { return QString::fromUtf8(value ? value : ""); };
    // The three values are filled in by one arg() call, so a percent sign in a database name is
    // not taken for a placeholder.
    return QStringLiteral("%1 on %2:%3").arg(part(PQdb(conn)), part(PQhost(conn)), part(PQport(conn)));
}

// Takes the place of libpq's default, which prints notices to stderr.
void ignoreNotice(void *, const char *) {}

} // namespace

QString versionText(int version)
{
    // From version 10 on the number has two parts: 150004 gives 15 and 4. Older ones have three:
    // 90624 gives 9, 906 % 100 = 6, and 24.
    if (version >= 100000)
        return QStringLiteral("%1.%2").arg(version / 10000).arg(version % 10000);
    return QStringLiteral("%1.%2.%3").arg(version / 10000).arg(version / 100 % 100).arg(version % 100);
}

Result::~Result()
{
    PQclear(result_);
}

Result &Result::operator=(Result &&other) noexcept
{
    // Without this test, moving a result onto itself would free it and keep the dangling pointer.
    if (this != &other) {
        PQclear(result_);
        result_ = std::exchange(other.result_, nullptr);
    }
    return *this;
}

bool Result::ok() const
{
    const ExecStatusType s = status();
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
}

ExecStatusType Result::status() const
{
    // An empty Result, as a refused command returns it, counts as a failure.
    return result_ ? PQresultStatus(result_) : PGRES_FATAL_ERROR;
}

QByteArray Result::sqlState() const
{
    const char *state = result_ ? PQresultErrorField(result_, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QByteArray(state) : QByteArray();
}

QString Result::lastError() const
{
    return result_ ? messageText(PQresultErrorMessage(result_)) : QString();
}

int Result::rows() const
{
    return result_ ? PQntuples(result_) : 0;
}

int Result::columns() const
{
    return result_ ? PQnfields(result_) : 0;
}

bool Result::isNull(int row, int column) const
{
    return !result_ || PQgetisnull(result_, row, column);
}

QString Result::text(int row, int column) const
{
    if (!result_)
        return {};
    // NULL also comes out as an empty text; isNull() tells the two apart.
    return QString::fromUtf8(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

QByteArray Result::bytes(int row, int column) const
{
    if (!result_)
        return {};
    return QByteArray(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

qint64 Result::integer(int row, int column) const
{
    // NULL and text that is not a whole number give 0.
    return result_ ? QByteArray(PQgetvalue(result_, row, column)).toLongLong() : 0;
}

qint64 Result::affectedRows() const
{
    // PQcmdTuples gives an empty string for commands without a row count, which turns into 0.
    return result_ ? QByteArray(PQcmdTuples(result_)).toLongLong() : 0;
}

QByteArray Result::commandTag() const
{
    return result_ ? QByteArray(PQcmdStatus(result_)) : QByteArray();
}

Connection::~Connection()
{
    close();
}

// The source is left with a null connection, so its destructor has nothing to close.
Connection::Connection(Connection &&other) noexcept
    : conn_(std::exchange(other.conn_, nullptr)),
      serverName_(std::move(other.serverName_)),
      password_(std::move(other.password_)),
      lastError_(std::move(other.lastError_)),
      pipeline_(std::exchange(other.pipeline_, false))
{
}

Connection &Connection::operator=(Connection &&other) noexcept
{
    if (this != &other) {
        // This object's own connection would leak if it were overwritten unclosed.
        close();
        conn_ = std::exchange(other.conn_, nullptr);
        serverName_ = std::move(other.serverName_);
        password_ = std::move(other.password_);
        lastError_ = std::move(other.lastError_);
        pipeline_ = std::exchange(other.pipeline_, false);
    }
    return *this;
}

bool Connection::open(const QString &connectionString)
{
    close();
    serverName_.clear();
    const QByteArray info = connectionString.toUtf8();

    char *parseError = nullptr;
    // Parsed here to take out the password and to report a malformed string without its contents;
    // libpq reads the string again when connecting.
    PQconninfoOption *options = PQconninfoParse(info.constData(), &parseError);
    if (!options) {
        const QString reason = parseError ? withoutQuotedParts(messageText(parseError))
                                          : QStringLiteral("out of memory");
        PQfreemem(parseError);
        setError(QStringLiteral("The connection string cannot be read: %1").arg(reason));
        return false;
    }
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        // Copied before the options are freed, for setErrorFromConnection() to look for.
        if (std::strcmp(option->keyword, "password") == 0 && option->val)
            password_ = option->val;
    }
    PQconninfoFree(options);

    // Entries before dbname give way to the connection string, entries after
    // it override the string.
    const char *keywords[] = {"connect_timeout", "fallback_application_name", "dbname", "client_encoding", nullptr};
    const char *values[] = {"10", "tarnwick", info.constData(), "UTF8", nullptr};
    // The 1 lets dbname hold a whole connection string. With "connect_timeout=3
    // client_encoding=LATIN1" the timeout becomes 3 instead of 10, while the encoding stays UTF8.
    conn_ = PQconnectdbParams(keywords, values, 1);
    if (!conn_) {
        setError(QStringLiteral("Out of memory while connecting to the server."));
        return false;
    }
    serverName_ = describeServer(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // Has to come before close(), which frees the connection's message and forgets the
        // password it is checked for.
        setErrorFromConnection();
        close();
        return false;
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);

    bool ok = run("SET standard_conforming_strings = on");
    // Result decodes texts as UTF-8, so another encoding is refused. qstrcmp also copes with the
    // null that stands for an unreported parameter.
    if (ok && qstrcmp(PQparameterStatus(conn_, "client_encoding"), "UTF8") != 0) {
        setError(QStringLiteral("The server does not talk UTF-8 with this program."));
        ok = false;
    }
    if (ok)
        ok = checkServerVersion(minimumServerVersion);
    if (!ok) {
        const QString reason = lastError_;
        close();
        setError(reason);
        return false;
    }
    lastError_.clear();
    return true;
}

// serverName_ and lastError_ outlive the connection, so a failure can still be described.
void Connection::close()
{
    if (conn_)
        PQfinish(conn_);
    conn_ = nullptr;
    pipeline_ = false;
    password_.clear();
}

bool Connection::isBroken() const
{
    return conn_ && PQstatus(conn_) == CONNECTION_BAD;
}

int Connection::serverVersion() const
{
    // Without a connection the version is 0, which falls short of minimumServerVersion.
    return conn_ ? PQserverVersion(conn_) : 0;
}

bool Connection::checkServerVersion(int minimum)
{
    const int version = serverVersion();
    if (version >= minimum)
        return true;
    setError(QStringLiteral("The server runs PostgreSQL %1; Tarnwick needs %2 or later.")
                 .arg(versionText(version), versionText(minimum)));
    return false;
}

// libpq does not allow its waiting calls while a pipeline is open, so exec(), prepare() and
// execPrepared() ask here first.
bool Connection::ready()
{
    if (!conn_) {
        setError(QStringLiteral("Not connected to the server."));
        return false;
    }
    if (pipeline_) {
        setError(QStringLiteral("The server is still running the statements sent before."));
        return false;
    }
    return true;
}

namespace {
// The parameters as libpq takes them: a pointer to each text, or null for NULL.
std::vector<const char *> paramValues(const Params &params)
{
    // The pointers lead into params, which must stay alive and unchanged until the libpq call
    // returns.
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const Param &param : params)
        values.push_back(param.data());
    return values;
}
} // namespace

Result Connection::exec(const char *sql, const Params &params)
{
    if (!ready())
        return {};
    if (!checkParams(params))
        return {};
    const std::vector<const char *> values = paramValues(params);
    // No types are given, so the server infers them from the SQL and its casts; null lengths and
    // formats mean text, and the final 0 asks for text back. PQexecParams takes a single statement
    // per call.
    return finish(PQexecParams(conn_, sql, int(params.size()), nullptr, values.data(), nullptr,
                               nullptr, 0));
}

bool Connection::prepare(const char *name, const char *sql)
{
    if (!ready())
        return false;
    // The name lives as long as the session, so after a new open() the statement has to be
    // prepared again.
    return finish(PQprepare(conn_, name, sql, 0, nullptr)).ok();
}

Result Connection::execPrepared(const char *name, const Params &params)
{
    if (!ready())
        return {};
    if (!checkParams(params))
        return {};
    const std::vector<const char *> values = paramValues(params);
    return finish(PQexecPrepared(conn_, name, int(params.size()), values.data(), nullptr, nullptr, 0));
}

bool Connection::inTransaction() const
{
    if (!conn_)
        return false;
    // A failed block counts, since it still needs a ROLLBACK, and so does a command under way. A
    // lost connection reports PQTRANS_UNKNOWN and gives false.
    const PGTransactionStatusType status = PQtransactionStatus(conn_);
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
}

// Takes ownership of pgResult. On a failure the result's own message is preferred; the connection
// is asked when there is no result or its text is empty.
Result Connection::finish(PGresult *pgResult)
{
    Result result(pgResult);
    const ExecStatusType status = result.status();
    if (pgResult && (result.ok() || status == PGRES_COPY_IN)) {
        lastError_.clear();
        sqlState_.clear();
    } else if (pgResult && !result.lastError().isEmpty()) {
        setError(result.lastError());
        // Set after setError(), which empties the SQLSTATE.
        sqlState_ = result.sqlState();
    } else {
        setErrorFromConnection();
    }
    return result;
}

// Text parameters travel as C strings: a NUL would cut the value short unseen.
bool Connection::checkParams(const Params &params)
{
    for (const Param &param : params) {
        if (param.bytes().contains('\0')) {
            setError(QStringLiteral("A value holds a NUL character, which the server cannot store."));
            return false;
        }
    }
    return true;
}

void Connection::setErrorFromConnection()
{
    const char *raw = conn_ ? PQerrorMessage(conn_) : "";
    QString text = messageText(raw);
    if (text.isEmpty())
        text = QStringLiteral("The server gave no answer.");
    // Looked for in libpq's own text: the cleaned one has its blanks squeezed.
    const QByteArray rawText(raw);
    const QByteArray fromEnvironment = qgetenv("PGPASSWORD");
    // The password can come from the connection string or the environment. When either turns up,
    // the whole message is replaced rather than trimmed; a password as plain as "server" also
    // hides a message that merely contains that word.
    for (const QByteArray &secret : {password_, fromEnvironment}) {
        if (!secret.isEmpty() && (rawText.contains(secret) || text.contains(QString::fromUtf8(secret)))) {
            text = QStringLiteral("The server refused the connection (libpq's message is not shown: it holds the password).");
            break;
        }
    }
    setError(text);
}

// active_ stays false when BEGIN fails or a block is already open, so the caller has to ask
// active() before relying on the guard.
Transaction::Transaction(Connection &connection) : connection_(connection)
{
    // A second BEGIN only warns; this guard would then end a transaction it does not own.
    if (connection.inTransaction()) {
        connection.setError(QStringLiteral("A transaction is already open on this connection."));
        return;
    }
    active_ = connection.run("BEGIN");
}

Transaction::~Transaction()
{
    if (active_) {
        // A ROLLBACK that works clears lastError_, so the message of the failure that led here is
        // saved and put back.
        const QString before = connection_.lastError();
        rollback();
        if (!before.isEmpty())
            connection_.setError(before);
    }
}

bool Transaction::commit()
{
    if (!active_) {
        connection_.setError(QStringLiteral("No transaction is open."));
        return false;
    }
    // The error is set after rollback(), which would otherwise clear it.
    if (PQtransactionStatus(connection_.handle()) == PQTRANS_INERROR) {
        rollback();
        connection_.setError(QStringLiteral("The transaction was rolled back: a command in it failed."));
        return false;
    }
    // Cleared before the answer is known: whatever COMMIT brings, the destructor must not send a
    // ROLLBACK after it.
    active_ = false;
    const Result result = connection_.exec("COMMIT");
    if (!result.ok())
        return false;
    // An aborted block completes COMMIT without an error but with the tag ROLLBACK, so ok() alone
    // does not prove the commit.
    if (result.commandTag() != "COMMIT") {
        connection_.setError(QStringLiteral("The transaction was rolled back: a command in it failed."));
        return false;
    }
    return true;
}

bool Transaction::rollback()
{
    if (!active_)
        return true;
    // Cleared first, so that the destructor does not repeat a ROLLBACK that failed.
    active_ = false;
    return connection_.run("ROLLBACK");
}

} // namespace tarnwick::pg
