#pragma once

#include "catalogue/Lookup.h"

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <optional>
#include <utility>
#include <vector>

namespace tarnwick {

// A prepared statement; parameters count from 1, columns from 0.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(Statement &&other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool valid() const { return stmt_ != nullptr; }

    Statement &bind(int index, const QString &text);
    Statement &bind(int index, const QByteArray &utf8);
    Statement &bind(int index, qint64 value);
    Statement &bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Steps to the end; true when that went without error.
    bool run();
    void reset();

    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

    sqlite3_stmt *handle() const { return stmt_; }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

// One connection. All SQL of the program goes through here.
class Database {
public:
    Database() = default;
    ~Database();
    Database(Database &&other) noexcept
        : db_(std::exchange(other.db_, nullptr)), refusal_(std::move(other.refusal_)) {}
    Database &operator=(Database &&other) noexcept;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens (flags as for sqlite3_open_v2) with the busy timeout (see below).
    // A path or "file:" URI whose file or side files are no regular files is
    // refused before SQLite sees it (see DatabaseFiles.h); lastError() names it.
    bool open(const QString &path, int flags);
    // ATTACH DATABASE `nameOrUri` AS `schema`, refused as open() refuses.
    bool attach(const QByteArray &nameOrUri, const QByteArray &schema);
    // True when open() and attach() would refuse the file; lastError() then
    // says why, and errorCode() is SQLITE_CANTOPEN, until the next call.
    bool refuses(const QString &nameOrUri);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    bool exec(const char *sql);
    Statement prepare(const char *sql) const;
    QString lastError() const;
    int errorCode() const;
    int changes() const;

    sqlite3 *handle() const { return db_; }

private:
    sqlite3 *db_ = nullptr;
    // Why the last open() or attach() was refused; kept until the next call
    // that talks to SQLite.
    mutable QString refusal_;
};

// Every row the statement gives, each read by `read`; nullopt when a step
// failed (the connection's lastError() says why).
template <class Row, class Read>
std::optional<std::vector<Row>> collectRows(Statement &query, Read read, std::size_t expected = 0)
{
    std::vector<Row> rows;
    rows.reserve(expected);
    int rc;
    while ((rc = query.step()) == SQLITE_ROW)
        rows.push_back(read(query));
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return rows;
}

// The first row the statement gives, read by `read`; failed when the step
// failed (the connection's lastError() says why).
template <class Row, class Read>
Lookup<Row> firstRow(Statement &query, Read read)
{
    switch (query.step()) {
    case SQLITE_ROW:
        return Lookup<Row>::found(read(query));
    case SQLITE_DONE:
        return Lookup<Row>::notFound();
    default:
        return Lookup<Row>::failed();
    }
}

// How long a connection waits for another program's lock before its
// statement fails as busy: a few seconds. Tests that wait it out on purpose
// set a short one; every connection opened afterwards, on any thread, uses it.
inline constexpr int defaultBusyTimeoutMs = 5000;
void setBusyTimeout(int ms);
int busyTimeout();

// The SQLite file URI that opens an existing file read-write and never creates one.
QByteArray existingFileUri(const QString &path);

} // namespace tarnwick
