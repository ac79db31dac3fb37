#include "catalogue/files/AnswerBuilder.h"

#include "catalogue/files/Sqlite.h"
#include "catalogue/files/TableFilesCatalogue.h"

namespace tarnwick {

const char *const answerFieldList =
    "\"Source Description\", \"Category Name\", \"Path Name\", \"Date\", \"File Name\","
    " \"Seen In Last Upload\", \"Description\"";

const ReportDialect attachedReportTables = {"source.SOURCE", "ctgry.CTGRY", "files.FILES", "?1", "?2",
                                            true};

// The types of the fields the answer copies from SOURCE, CTGRY and FILES.
QByteArray answerTableDefinition(const char *schema)
{
    return QByteArray("CREATE TABLE ") + schema
        + "TARNSET ("
          "\"Source Description\" TEXT(60),"
          "\"Category Name\" TEXT(80),"
          "\"Path Name\" TEXT(128),"
          "\"Date\" DATE,"
          "\"File Name\" TEXT(25),"
          "\"Seen In Last Upload\" SMALLINT,"
          "\"Description\" TEXT(128))";
}

namespace {
// The first batch is small, so that the first page comes soon.
constexpr qint64 firstBatchRows = 256;

bool isWriteProblem(int code)
{
    code &= 0xff;
    return code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_READONLY
        || code == SQLITE_CANTOPEN || code == SQLITE_PERM;
}
} // namespace

AnswerBuilder::AnswerBuilder(Request request) : request_(std::move(request))
{
    thread_ = std::thread([this] { run(); });
}

AnswerBuilder::~AnswerBuilder()
{
    requestStop();
    join();
}

void AnswerBuilder::join()
{
    if (thread_.joinable())
        thread_.join();
}

void AnswerBuilder::requestStop()
{
    stop_.store(true);
    const std::lock_guard lock(mutex_);
    if (reading_)
        sqlite3_interrupt(reading_);
}

void AnswerBuilder::waitStarted()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return started_ || ended_.load(); });
}

void AnswerBuilder::waitBeyond(qint64 rows)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ready_.load() > rows || ended_.load(); });
}

std::optional<qint64> AnswerBuilder::waitCount()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return count_.has_value() || ended_.load(); });
    return count_;
}

std::optional<qint64> AnswerBuilder::count() const
{
    const std::lock_guard lock(mutex_);
    return count_;
}

AnswerBuild AnswerBuilder::result() const
{
    const std::lock_guard lock(mutex_);
    return result_;
}

QString AnswerBuilder::error() const
{
    const std::lock_guard lock(mutex_);
    return error_;
}

void AnswerBuilder::end(AnswerBuild result, const QString &why)
{
    {
        const std::lock_guard lock(mutex_);
        result_ = stop_.load() && result != AnswerBuild::Built ? AnswerBuild::Stopped : result;
        error_ = result_ == AnswerBuild::Stopped ? QStringLiteral("%1: the report was closed before its answer was complete").arg(request_.file)
                                                 : why;
        reading_ = nullptr;
        ended_.store(true);
    }
    changed_.notify_all();
}

void AnswerBuilder::publish(qint64 rows)
{
    {
        const std::lock_guard lock(mutex_);
        ready_.store(rows);
        started_ = true;
    }
    changed_.notify_all();
}

void AnswerBuilder::run()
{
    TableFilesCatalogue catalogue(request_.aliases);
    for (Table table : {Table::Source, Table::Category, Table::Files}) {
        if (!catalogue.open(table))
            return end(AnswerBuild::QueryFailed, catalogue.lastError());
    }
    Database &reader = catalogue.database();
    {
        const std::lock_guard lock(mutex_);
        reading_ = reader.handle();
    }
    const auto readFailed = [&] { return end(AnswerBuild::QueryFailed, reader.lastError()); };
    // SOURCE.DB keeps a rollback journal: a read held on it through the
    // build would keep every writer of the catalogue from committing, so
    // the source's row is copied first. CTGRY.DB and FILES.DB are in WAL,
    // where a long read keeps no writer waiting.
    Statement copy = reader.prepare("CREATE TEMP TABLE report_source AS SELECT * FROM source.SOURCE"
                                    " WHERE \"Source Name\" = ?1");
    if (!copy.valid() || !copy.bind(1, request_.sourceName).run())
        return readFailed();
    copy = Statement();
    // One read transaction: the rows and their count as the tables stood at its start.
    if (!reader.exec("BEGIN"))
        return readFailed();
    const ReportDialect tables = {"temp.report_source", "ctgry.CTGRY", "files.FILES", "?1", "?2", true};
    Statement rows = reader.prepare(reportQuery(request_.selection, tables).constData());
    Statement count = reader.prepare(reportCountQuery(request_.selection, tables).constData());
    if (!rows.valid() || !count.valid())
        return readFailed();
    rows.bind(1, request_.sourceName).bind(2, request_.categoryName);
    count.bind(1, request_.sourceName).bind(2, request_.categoryName);

    Database writer;
    const auto writeFailed = [&] {
        return end(AnswerBuild::CannotWrite, QStringLiteral("%1: %2").arg(request_.file, writer.lastError()));
    };
    // A table made anew for every report and removed before the next: what a
    // power loss would leave of it is never read, so it does not wait for the disk.
    if (!writer.open(request_.file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        || !writer.exec("PRAGMA journal_mode = WAL") || !writer.exec("PRAGMA synchronous = OFF")
        || !writer.exec(answerTableDefinition("").constData()))
        return writeFailed();
    Statement insert = writer.prepare(
        (QByteArray("INSERT INTO TARNSET (") + answerFieldList + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
            .constData());
    if (!insert.valid() || !writer.exec("BEGIN"))
        return writeFailed();

    const auto counted = [&] {
        if (count.step() != SQLITE_ROW)
            return false;
        {
            const std::lock_guard lock(mutex_);
            count_ = count.integer(0);
        }
        changed_.notify_all();
        return true;
    };
    // All files are counted along their key, before the first rows: the
    // first page's heading has the count. The new files are counted after
    // their first rows, which come only once all of them are sorted, and the
    // heading says "at least" until then.
    if (request_.selection == ReportSelection::AllFiles && !counted())
        return readFailed();

    qint64 added = 0;
    qint64 commitAt = std::min(firstBatchRows, request_.batchRows);
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
        // The values as the tables hold them, as an INSERT ... SELECT copies them.
        for (int i = 0; i < 7; ++i)
            sqlite3_bind_value(insert.handle(), i + 1, sqlite3_column_value(rows.handle(), i));
        if (!insert.run())
            return end(isWriteProblem(writer.errorCode()) ? AnswerBuild::CannotWrite : AnswerBuild::QueryFailed,
                       QStringLiteral("%1: %2").arg(request_.file, writer.lastError()));
        if (stop_.load())
            return end(AnswerBuild::Stopped, {});
        if (++added < commitAt)
            continue;
        if (!writer.exec("COMMIT"))
            return writeFailed();
        publish(added);
        if (request_.batchDone)
            request_.batchDone(added, stop_);
        if (!this->count() && !counted())
            return readFailed();
        if (!writer.exec("BEGIN"))
            return writeFailed();
        commitAt = added + request_.batchRows;
    }
    if (rc != SQLITE_DONE)
        return readFailed();
    rows = Statement();
    count = Statement();
    reader.exec("COMMIT");
    if (!writer.exec("COMMIT"))
        return writeFailed();
    {
        // The count read in the same transaction is the rows'; the rows themselves have the last word.
        const std::lock_guard lock(mutex_);
        count_ = added;
    }
    publish(added);
    if (request_.batchDone)
        request_.batchDone(added, stop_);
    end(AnswerBuild::Built, {});
}

} // namespace tarnwick
