/*
 * Wraps a SQLite connection and its prepared statements so that they are released with their
 * objects. Database opens or attaches files after checking them and hands out Statements, which
 * are bound, stepped and read by column. Failures show as return values, and the reason stays with
 * the Database until a later call replaces it, so it should be read at once. A refused file never
 * reaches SQLite, so its reason is kept in refusal_, which lastError() and errorCode() look at
 * first.
 */
#include "catalogue/files/Sqlite.h"

#include "catalogue/files/DatabaseFiles.h"

#include <QUrl>

#include <atomic>

namespace tarnwick {

namespace {
// Read by open() only, so a new value leaves connections already open as they are.
std::atomic<int> busyTimeoutMs{defaultBusyTimeoutMs};
}

void setBusyTimeout(int ms)
{
    busyTimeoutMs = ms;
}

int busyTimeout()
{
    return busyTimeoutMs;
}

// On a null connection or bad SQL the statement stays invalid, and step() then gives
// SQLITE_MISUSE. Only the first statement in the text is compiled.
Statement::Statement(sqlite3 *db, const char *sql)
{
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement &Statement::bind(int index, const QString &text)
{
    // The temporary bytes may go after this line, because SQLITE_TRANSIENT makes SQLite take its
    // own copy.
    return bind(index, text.toUtf8());
}

Statement &Statement::bind(int index, const QByteArray &utf8)
{
    // An empty text is still a text, never NULL: blank key values must compare equal.
    sqlite3_bind_text(stmt_, index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                      SQLITE_TRANSIENT);
    return *this;
}

Statement &Statement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(stmt_, index);
    return *this;
}

int Statement::step()
{
    if (!stmt_)
        return SQLITE_MISUSE;
    return sqlite3_step(stmt_);
}

bool Statement::run()
{
    int rc;
    while ((rc = step()) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    reset();
    return ok;
}

void Statement::reset()
{
    if (stmt_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

QString Statement::text(int column) const
{
    // The text is fetched before its size, so that the size is that of the UTF-8 form. NULL gives
    // a null QString, an empty text an empty one.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

// NULL reads as 0; isNull() tells the two apart, and has to be asked before the column is read as
// another type.
qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Database::~Database()
{
    close();
}

Database &Database::operator=(Database &&other) noexcept
{
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        refusal_ = std::move(other.refusal_);
    }
    return *this;
}

bool Database::refuses(const QString &nameOrUri)
{
    // Also clears an earlier refusal when this file has no problem.
    refusal_ = databaseFileProblem(databaseFileOf(nameOrUri));
    return !refusal_.isEmpty();
}

bool Database::open(const QString &path, int flags)
{
    close();
    guardDatabaseOpens();
    if (refuses(path))
        return false;
    // SQLite usually gives a handle even when opening fails, and it is kept for its error text.
    // Callers must therefore go by this result, not by isOpen().
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK) {
        return false; // lastError() still tells why until close()
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // errorCode() can then tell causes apart, such as 2067 for a unique key where the plain code
    // is 19 for any constraint.
    sqlite3_extended_result_codes(db_, 1);
    // FILES.DB's triggers note other programs' writes (FileWriteNotes.h);
    // Tarnwick keeps the file blocks itself as it writes.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    return true;
}

void Database::close()
{
    if (db_) {
        // With statements still alive, the connection lingers until the last of them is finalized.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

bool Database::attach(const QByteArray &nameOrUri, const QByteArray &schema)
{
    if (refuses(QString::fromUtf8(nameOrUri)))
        return false;
    Statement statement = prepare("ATTACH DATABASE ?1 AS ?2");
    statement.bind(1, nameOrUri).bind(2, schema);
    return statement.run();
}

bool Database::exec(const char *sql)
{
    refusal_.clear();
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement Database::prepare(const char *sql) const
{
    refusal_.clear();
    return Statement(db_, sql);
}

// A refusal comes first, since SQLite's own text would be about some earlier call. The mask cuts
// an extended code to its base: 526 & 0xff is 14, SQLITE_CANTOPEN.
QString Database::lastError() const
{
    if (!refusal_.isEmpty())
        return refusal_;
    if (!db_)
        return QStringLiteral("no database connection");
    // The guard's refusal of a file opened on the way names it; SQLite's
    // own text would not.
    if ((sqlite3_errcode(db_) & 0xff) == SQLITE_CANTOPEN && !lastRefusedOpen().isEmpty())
        return lastRefusedOpen();
    return QString::fromUtf8(sqlite3_errmsg(db_));
}

int Database::errorCode() const
{
    if (!refusal_.isEmpty())
        return SQLITE_CANTOPEN;
    return db_ ? sqlite3_extended_errcode(db_) : SQLITE_MISUSE;
}

int Database::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

QByteArray existingFileUri(const QString &path)
{
    // Full encoding turns a "?" in a file name into %3F; otherwise SQLite would end the path there
    // and read the rest as parameters.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + "?mode=rw";
}

} // namespace tarnwick
