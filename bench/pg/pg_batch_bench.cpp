// Ways of sending an import's rows to PostgreSQL, timed against each other
// on a throwaway local cluster, and that cluster's start and stop. Run by
// hand (see bench/pg/README.md), never by ctest.
#include "catalogue/server/Pg.h"
#include "tests/support/pg/PgTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace tarnwick::pg;
using tarnwick::pg::testing::PgTestServer;

namespace {

struct Row {
    QString category, name, date, description;
    qint64 size;
};

// Every key is different, since i / 200 and i % 200 together give back i. Row 1234 becomes
// "Desktop Utilities 0006", "FILE0034.ZIP", "11/18/95" and 2234 bytes. The merge needs this: ON
// CONFLICT DO UPDATE fails when one statement meets the same key twice.
std::vector<Row> makeRows(int count)
{
    std::vector<Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        rows.push_back({QStringLiteral("Desktop Utilities %1").arg(i / 200, 4, 10, QLatin1Char('0')),
                        QStringLiteral("FILE%1.ZIP").arg(i % 200, 4, 10, QLatin1Char('0')),
                        QStringLiteral("%1/18/95").arg(i % 12 + 1, 2, 10, QLatin1Char('0')),
                        QStringLiteral("A utility that does thing number %1 for Windows 3.1").arg(i),
                        qint64(1000 + i % 90000)});
    }
    return rows;
}

// A table with FILES' key: category, name and date in binary order.
const char *createTable =
    "CREATE TABLE files (category text COLLATE \"C\", name text COLLATE \"C\", date text COLLATE \"C\","
    " size bigint, description text, seen integer NOT NULL DEFAULT 0,"
    " PRIMARY KEY (category, name, date))";

// Prints the connection's last error and returns the empty result, so that load and psqlCopy can
// report and leave in one statement.
std::optional<double> fail(Connection &db, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(db.lastError()));
    return std::nullopt;
}

// Known rows are marked seen only where the mark changes, so an import that
// finds nothing new writes nothing.
#define MERGE " ON CONFLICT (category, name, date) DO UPDATE SET seen = 1 WHERE files.seen <> 1"

// Streams the rows through one COPY. The values go in the order category, name, date, size,
// description, and the column list in sql must name them in that order. finish() has to be called
// and checked: the server can still refuse the rows, for a duplicate key say, after they were all
// sent.
bool copyBatch(Connection &db, const Row *begin, const Row *end, const char *sql)
{
    CopyIn copy(db, sql);
    for (const Row *row = begin; row != end; ++row) {
        if (!copy.addRow({row->category, row->name, row->date, row->size, row->description}))
            return false;
    }
    return copy.finish();
}

// COPY has no ON CONFLICT, so a known key fails the whole batch. This way is therefore timed only
// on an empty table.
bool copyDirect(Connection &db, const Row *begin, const Row *end)
{
    return copyBatch(db, begin, end, "COPY files (category, name, date, size, description) FROM STDIN");
}

// COPY into a staging table, then one merge: new rows in, known ones marked seen.
bool copyMerge(Connection &db, const Row *begin, const Row *end)
{
    // The steps depend on each other and stop at the first failure. The stage must be empty again
    // afterwards, or the next batch would merge this one's rows a second time. All three run
    // inside the transaction that load opens for the batch.
    return copyBatch(db, begin, end, "COPY stage (category, name, date, size, description) FROM STDIN")
        && db.run("INSERT INTO files (category, name, date, size, description)"
                  " SELECT category, name, date, size, description FROM stage" MERGE)
        && db.run("TRUNCATE stage");
}

// Every row its own INSERT, all of a batch sent before any answer is read.
bool pipelined(Connection &db, const Row *begin, const Row *end)
{
    PGconn *conn = db.handle();
    // In this mode libpq lets further queries be sent while earlier answers are outstanding. It
    // can be entered only on an idle connection.
    if (PQenterPipelineMode(conn) != 1)
        return false;
    int expected = 0;
    for (const Row *row = begin; row != end; ++row) {
        // The byte arrays own the text that the pointers below refer to, so they must live until
        // the send call returns; libpq has copied the values by then.
        const QByteArray values[] = {row->category.toUtf8(), row->name.toUtf8(), row->date.toUtf8(),
                                     QByteArray::number(row->size), row->description.toUtf8()};
        const char *pointers[] = {values[0].constData(), values[1].constData(), values[2].constData(),
                                  values[3].constData(), values[4].constData()};
        // Runs the statement that load prepared under this name. Null lengths and formats mean
        // that each value is zero-terminated text, which is why the size is sent as digits.
        if (PQsendQueryPrepared(conn, "insert", 5, pointers, nullptr, nullptr, 0) != 1)
            return false;
        ++expected;
    }
    // Ends the batch and flushes what is still buffered. It is also where the server picks up
    // again after an error: it skips the statements between a failed one and this point.
    if (PQpipelineSync(conn) != 1)
        return false;
    bool ok = true;
    for (int done = 0; done < expected; ++done) {
        // Each statement's results end with a null, so the inner loop reads one statement and the
        // outer one counts them. After a failure the reading goes on with ok false, because the
        // mode can't be left while answers are waiting.
        while (PGresult *result = PQgetResult(conn)) {
            ok = ok && PQresultStatus(result) == PGRES_COMMAND_OK;
            PQclear(result);
        }
    }
    // The sync point has a result of its own, with no null after it, so it is read once and
    // outside the loop.
    PGresult *sync = PQgetResult(conn);
    ok = ok && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    PQclear(sync);
    // The exit stands before ok so that it is called even when a row failed; the other way round,
    // && would skip it and leave the connection in pipeline mode.
    return PQexitPipelineMode(conn) == 1 && ok;
}

// One round trip per row: what the import must not do.
bool rowByRow(Connection &db, const Row *begin, const Row *end)
{
    for (const Row *row = begin; row != end; ++row) {
        // The same prepared statement as in pipelined, so the two differ in waiting for each
        // answer and not in the SQL.
        if (!db.execPrepared("insert", {row->category, row->name, row->date, row->size, row->description}).ok())
            return false;
    }
    return true;
}

using Method = std::function<bool(Connection &, const Row *, const Row *)>;

// Loads all rows in batches, each batch one transaction; nullopt on failure.
std::optional<double> load(Connection &db, const std::vector<Row> &rows, int batch, const Method &method,
                           bool fresh)
{
    // Without fresh, the table keeps the rows of the load before it, which is what the "again" and
    // "unchanged" timings work on.
    if (fresh && (!db.run("DROP TABLE IF EXISTS files") || !db.run(createTable)))
        return fail(db, "table");
    // The connection serves all the loads. The stage lasts as long as the session, hence IF NOT
    // EXISTS, and a prepared name can't be defined twice, hence DEALLOCATE ALL before "insert" is
    // prepared anew.
    if (!db.run("CREATE TEMP TABLE IF NOT EXISTS stage (category text, name text, date text, size bigint,"
                " description text)")
        || !db.run("DEALLOCATE ALL")
        || !db.prepare("insert", "INSERT INTO files (category, name, date, size, description)"
                                 " VALUES ($1, $2, $3, $4, $5)" MERGE))
        return fail(db, "prepare");
    // Started after the tables and the statement are ready, so only the batches and their commits
    // are timed.
    QElapsedTimer clock;
    clock.start();
    // The last batch may be short: 2500 rows in batches of 1000 go as 0 to 1000, 1000 to 2000 and
    // 2000 to 2500.
    for (std::size_t at = 0; at < rows.size(); at += batch) {
        const Row *begin = rows.data() + at;
        const Row *end = rows.data() + std::min(rows.size(), at + batch);
        Transaction transaction(db);
        if (!method(db, begin, end) || !transaction.commit())
            return fail(db, "batch");
    }
    // Taken before the count below, so that checking isn't timed. The count must equal the rows
    // given even on a repeated load, since known keys are updated and not added.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const Result count = db.exec("SELECT count(*), sum(seen) FROM files");
    if (count.integer(0, 0) != qint64(rows.size()))
        return fail(db, "row count");
    return seconds;
}

// The yardstick: psql's \copy of the same rows from a file, in one transaction.
std::optional<double> psqlCopy(Connection &db, const PgTestServer &server, const QString &file)
{
    if (!db.run("DROP TABLE IF EXISTS files") || !db.run(createTable))
        return fail(db, "table");
    QProcess psql;
    // The file becomes psql's standard input, which is what "pstdin" in the \copy below reads.
    psql.setStandardInputFile(file);
    psql.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    clock.start();
    // -X keeps a user's psqlrc from changing the run, and ON_ERROR_STOP turns an SQL error into a
    // failing exit status. The time includes psql's own start and its connecting.
    psql.start(server.binDirectory() + QStringLiteral("/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-d"), server.connectionString(),
                QStringLiteral("-c"), QStringLiteral("\\copy files (category, name, date, size, description) FROM pstdin")});
    if (!psql.waitForFinished(-1) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        std::fprintf(stderr, "psql failed: %s\n", qPrintable(psql.errorString()));
        return std::nullopt;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

bool writeCopyFile(const std::vector<Row> &rows, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // One line a row in COPY's text format, its fields in the order the \copy names. The arg()
    // with several strings fills all the places in one pass, so a "%1" within a text would stay as
    // it is.
    for (const Row &row : rows) {
        // The generated texts hold no tab, newline or backslash: no escaping needed.
        file.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                       .arg(row.category, row.name, row.date, QString::number(row.size), row.description)
                       .toUtf8());
    }
    return file.error() == QFile::NoError;
}

struct Spread {
    double min, median, max;
};

// Takes a copy, so sorting leaves the caller's order alone. The values must not be empty. The
// median is the element at size / 2: the second of three, and the third of four.
Spread spread(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

// The number after the option's name; the fallback serves when the option is absent or is the last
// word with nothing after it.
int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rowCount = argument(args, QStringLiteral("--rows"), 100000);
    const int batch = argument(args, QStringLiteral("--batch"), 1000);
    // At least three, so that the median has a value on either side and spread never gets an empty
    // list.
    const int runs = std::max(3, argument(args, QStringLiteral("--runs"), 3));
    const bool durable = args.contains(QStringLiteral("--durable"));

    std::vector<double> starts, stops;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        // Held by pointer so that reset() below can end the cluster at a chosen moment and its
        // stop be timed apart from its start.
        auto cluster = std::make_unique<PgTestServer>(durable);
        starts.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!cluster->isRunning()) {
            std::fprintf(stderr, "%s\n", qPrintable(cluster->lastError()));
            return 1;
        }
        clock.restart();
        cluster.reset();
        stops.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const Spread start = spread(starts), stop = spread(stops);
    std::printf("cluster (initdb, start, database) ms: min %.0f median %.0f max %.0f\n", start.min, start.median, start.max);
    std::printf("cluster stop and removal ms:          min %.0f median %.0f max %.0f\n", stop.min, stop.median, stop.max);

    // One more cluster, outside the timings above, serves all the loads below.
    PgTestServer server(durable);
    Connection db;
    if (!server.isRunning() || !db.open(server.connectionString())) {
        std::fprintf(stderr, "%s%s\n", qPrintable(server.lastError()), qPrintable(db.lastError()));
        return 1;
    }
    const std::vector<Row> rows = makeRows(rowCount);
    const QTemporaryDir work;
    const QString copyFile = work.filePath(QStringLiteral("rows.txt"));
    if (!writeCopyFile(rows, copyFile)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(copyFile));
        return 1;
    }
    std::printf("%d rows, the program's in transactions of %d, PostgreSQL %s, %s, %d runs\n", rowCount, batch,
                qPrintable(versionText(db.serverVersion())), durable ? "fsync on" : "fsync off", runs);

    // "new rows" loads into an empty table, "again" the same rows once more
    // (each one's seen mark from 0 to 1), "unchanged" a third time.
    const std::vector<std::pair<const char *, std::pair<Method, bool>>> methods = {
        {"COPY", {copyDirect, true}},
        {"COPY + merge, new rows", {copyMerge, true}},
        {"COPY + merge, again", {copyMerge, false}},
        {"COPY + merge, unchanged", {copyMerge, false}},
        {"pipelined INSERTs, new rows", {pipelined, true}},
        {"pipelined INSERTs, again", {pipelined, false}},
        {"pipelined INSERTs, unchanged", {pipelined, false}},
        {"one INSERT a round trip", {rowByRow, true}},
    };
    // Also the key of its times in the maps below. They are keyed by text, so two methods of the
    // same name would have their times mixed.
    const char *yardstick = "psql \\copy (one transaction)";
    std::map<std::string, std::vector<double>> seconds, ratios;
    // Each round runs the yardstick and then every method once, and divides by that round's own
    // yardstick, so a slow spell of the machine weighs on both sides of a ratio.
    for (int run = 0; run < runs; ++run) {
        const std::optional<double> reference = psqlCopy(db, server, copyFile);
        if (!reference)
            return 1;
        seconds[yardstick].push_back(*reference);
        ratios[yardstick].push_back(1.0);
        // The order of the list matters: the entries that aren't fresh go on with the table as the
        // entry before them left it.
        for (const auto &[name, method] : methods) {
            const std::optional<double> time = load(db, rows, batch, method.first, method.second);
            if (!time)
                return 1;
            seconds[name].push_back(*time);
            ratios[name].push_back(*time / *reference);
        }
    }
    std::printf("%-31s %26s %24s\n", "", "seconds min/median/max", "to psql min/median/max");
    // The ratios' median is taken over the rounds' ratios, so it need not equal the quotient of
    // the two medians. Rows per second come from the median time: 100000 rows in 0.5 s print as
    // 200000.
    const auto print = [&](const char *name) {
        const Spread s = spread(seconds[name]), r = spread(ratios[name]);
        std::printf("%-31s %8.3f %8.3f %8.3f    %6.2f %6.2f %6.2f   %8.0f rows/s\n", name, s.min, s.median,
                    s.max, r.min, r.median, r.max, rowCount / s.median);
    };
    print(yardstick);
    for (const auto &entry : methods)
        print(entry.first);
    return 0;
}
