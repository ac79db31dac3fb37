#pragma once

#include <QByteArray>
#include <QString>

#include <libpq-fe.h>

#include <concepts>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarnwick::pg {

// The oldest server the catalogue runs on, as PQserverVersion counts (13.0).
constexpr int minimumServerVersion = 130000;

// "15.4" or "9.6.24" for a version number as PQserverVersion gives it.
QString versionText(int version);

// One parameter of a query, sent as text; a default-constructed one is NULL.
// Values always travel apart from the SQL text.
class Param {
public:
    Param() = default;
    Param(std::nullopt_t) {}
    template <class T>
    Param(const std::optional<T> &value)
    {
        if (value)
            *this = Param(*value);
    }
    Param(const QString &text) : value_(text.toUtf8()), null_(false) {}
    Param(const QByteArray &utf8) : value_(utf8), null_(false) {}
    Param(const char *utf8) : value_(utf8), null_(false) {}
    template <std::integral T>
    Param(T number) : null_(false)
    {
        if constexpr (std::is_same_v<T, bool>)
            value_ = number ? "true" : "false";
        else
            value_ = QByteArray::number(number);
    }

    bool isNull() const { return null_; }
    // Never null while the parameter is not NULL, even for an empty text.
    const char *data() const { return null_ ? nullptr : (value_.isNull() ? "" : value_.constData()); }
    const QByteArray &bytes() const { return value_; }

private:
    QByteArray value_;
    bool null_ = true;
};

using Params = std::vector<Param>;

// The outcome of one command. Rows and columns count from 0; every value
// arrives as text.
class Result {
public:
    Result() = default;
    explicit Result(PGresult *result) : result_(result) {}
    ~Result();
    Result(Result &&other) noexcept : result_(std::exchange(other.result_, nullptr)) {}
    Result &operator=(Result &&other) noexcept;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    // The command completed (with or without rows).
    bool ok() const;
    ExecStatusType status() const;
    // Five characters such as "23505" (unique violation) or "55P03" (lock
    // not available); empty when the command did not fail on the server.
    QByteArray sqlState() const;
    QString lastError() const;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    qint64 integer(int row, int column) const;
    // The rows INSERT, UPDATE, DELETE or COPY touched.
    qint64 affectedRows() const;
    // The command tag, such as "COMMIT" or "ROLLBACK".
    QByteArray commandTag() const;

    PGresult *handle() const { return result_; }

private:
    PGresult *result_ = nullptr;
};

// One connection. All SQL for the server goes through here, with bound values
// only. lastError() describes the last failed operation and is cleared by a
// successful one; it never holds the connection string or a password.
class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection &&other) noexcept;
    Connection &operator=(Connection &&other) noexcept;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects with a libpq connection string or URI (empty: libpq's defaults
    // from the environment), client encoding UTF8 and standard conforming
    // strings; refuses a server older than minimumServerVersion.
    bool open(const QString &connectionString);
    void close();
    bool isOpen() const { return conn_ != nullptr; }
    // The connection broke (server gone, network cut); open() again to go on.
    bool isBroken() const;

    // "database on host:port" as libpq resolved it, for messages; kept after a
    // failed open so the message can name the server.
    QString serverName() const { return serverName_; }
    int serverVersion() const;
    bool checkServerVersion(int minimum);

    Result exec(const char *sql, const Params &params = {});
    bool prepare(const char *name, const char *sql);
    Result execPrepared(const char *name, const Params &params = {});
    // exec() that keeps only whether the command completed.
    bool run(const char *sql, const Params &params = {}) { return exec(sql, params).ok(); }

    // Pipeline mode: statements go to the server one after another without
    // waiting, and their results come back in the order they were sent, so
    // this program goes on with its own work while the server runs them.
    // While a pipeline is open every other command is refused.
    bool beginPipeline();
    bool inPipeline() const { return pipeline_; }
    // Sends a prepared statement down the pipeline, at once.
    bool pipelineSend(const char *name, const Params &params);
    // The result of the oldest statement sent whose result was not read; waits for it.
    Result pipelineResult();
    // pipelineResult() would not wait: the next result has come (or the
    // connection failed, which it then tells).
    bool pipelineReady();
    // Reads whatever is left and leaves pipeline mode.
    bool endPipeline();

    // Inside a transaction block (or a failed one awaiting ROLLBACK).
    bool inTransaction() const;

    QString lastError() const { return lastError_; }
    // The SQLSTATE of the last failed command ("53100": the disk is full);
    // empty after a success or a failure of the connection itself.
    QByteArray lastSqlState() const { return sqlState_; }
    PGconn *handle() const { return conn_; }

private:
    friend class CopyIn;
    friend class CopyOut;
    friend class Transaction;
    Result finish(PGresult *result);
    bool checkParams(const Params &params);
    bool ready();
    bool flushOutput();
    void setError(const QString &text)
    {
        lastError_ = text;
        sqlState_.clear();
    }
    void setErrorFromConnection();

    PGconn *conn_ = nullptr;
    QString serverName_;
    QByteArray password_;
    QString lastError_;
    QByteArray sqlState_;
    bool pipeline_ = false;
};

// The ARRAY text form of a list of values, for a parameter such as $1::text[].
QByteArray arrayLiteral(const std::vector<QByteArray> &values);

// COPY … FROM STDIN in text format: rows are buffered by libpq and sent in
// large messages, so a batch costs one round trip instead of one per row.
// Ending without finish() (or after a failed row) cancels the whole COPY.
class CopyIn {
public:
    // `sql` is a COPY … FROM STDIN command naming its columns.
    CopyIn(Connection &connection, const char *sql);
    ~CopyIn();
    CopyIn(const CopyIn &) = delete;
    CopyIn &operator=(const CopyIn &) = delete;

    bool active() const { return active_; }
    bool addRow(std::initializer_list<Param> row);
    bool addRow(const Params &row);
    // Ends the COPY; true when the server took every row.
    bool finish();
    qint64 rowsCopied() const { return rowsCopied_; }

private:
    template <class Row>
    bool add(const Row &row);
    bool end(const char *cancelReason);

    Connection &connection_;
    QByteArray line_;
    bool active_ = false;
    qint64 rowsCopied_ = 0;
};

// COPY … TO STDOUT in text format: the server streams the rows without
// waiting to be asked for each batch, and the program takes them one by one,
// so only one row is held here at a time.
class CopyOut {
public:
    // `sql` is a COPY (SELECT …) TO STDOUT or COPY table (…) TO STDOUT command.
    CopyOut(Connection &connection, const char *sql);
    ~CopyOut();
    CopyOut(const CopyOut &) = delete;
    CopyOut &operator=(const CopyOut &) = delete;

    bool active() const { return active_; }
    // The next row's fields, unescaped, valid until the next call; false at
    // the end of the rows or on a failure (then ok() is false).
    bool next();
    int fields() const { return int(fields_.size()); }
    bool isNull(int field) const { return fields_[std::size_t(field)].null; }
    QByteArrayView field(int field) const { return fields_[std::size_t(field)].bytes; }
    // Every row was read and the server ended the COPY without an error.
    bool ok() const { return ok_; }
    qint64 rowsCopied() const { return rowsCopied_; }

private:
    struct Field {
        QByteArrayView bytes;
        bool null = false;
    };
    bool fail();
    bool parse(char *row, int length);

    Connection &connection_;
    char *row_ = nullptr; // libpq's buffer of the current row
    std::vector<Field> fields_;
    bool active_ = false;
    bool ok_ = false;
    qint64 rowsCopied_ = 0;
};

// BEGIN on construction; ROLLBACK on destruction unless commit() went through.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool active() const { return active_; }
    // True only when the server committed: after a failed statement the
    // server answers COMMIT with a rollback, and this returns false.
    bool commit();
    bool rollback();

private:
    Connection &connection_;
    bool active_ = false;
};

} // namespace tarnwick::pg
