// Kills the menu's Clean and the first start with SIGKILL, before each of
// their commits and at random moments, and checks that what is left is a
// catalogue the next start and the next import complete: tables that open
// and are whole, never files without their categories, every file new again
// once Clean's delete of it was done. TARNWICK_CRASH_SEED replays a run.
#include "IndexGenerator.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "shared/Configuration.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/SourceTable.h"
#include "importer/IndexImport.h"
#include "tests/support/TableChecks.h"
#include "tests/support/importer/TableFilesImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString cica = QStringLiteral("CICA/Windows");
const QString simtel = QStringLiteral("SimTel/Win3");
constexpr int fileLines = 40000;
constexpr int categories = 200;
constexpr int randomKills = 10;

quint32 crashSeed()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("TARNWICK_CRASH_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::global()->generate();
}

struct Run {
    bool killed = false;
    int exitCode = -1;
    QString output;
    qint64 workMs = 0; // from "start" to the end
};

// Where a run is killed: before its Nth commit, after its Nth file moved
// into place, or that many milliseconds after it said "start".
struct Kill {
    enum { None, AtCommit, AfterRename, AfterMs } how = None;
    int n = 0;
};

Run runWorker(const QStringList &args, Kill kill = {})
{
    Run run;
    QProcess worker;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (kill.how == Kill::AtCommit)
        env.insert(QStringLiteral("TARNWICK_CRASH_AT_COMMIT"), QString::number(kill.n));
    if (kill.how == Kill::AfterRename)
        env.insert(QStringLiteral("TARNWICK_CRASH_AFTER_RENAME"), QString::number(kill.n));
    const int killAfterMs = kill.how == Kill::AfterMs ? kill.n : -1;
    worker.setProcessEnvironment(env);
    worker.start(QStringLiteral(CRASH_WORKER), args);
    if (!worker.waitForStarted())
        return run;
    QByteArray out;
    while (!out.contains("start\n") && worker.waitForReadyRead(30000))
        out += worker.readAllStandardOutput();
    QElapsedTimer clock;
    clock.start();
    if (killAfterMs >= 0 && !worker.waitForFinished(killAfterMs))
        worker.kill();
    worker.waitForFinished(60000);
    run.workMs = clock.elapsed();
    run.output = QString::fromUtf8(out + worker.readAllStandardOutput() + worker.readAllStandardError());
    run.killed = worker.exitStatus() == QProcess::CrashExit;
    run.exitCode = worker.exitCode();
    return run;
}

using Counts = SourceRows;

// Each source's rows; `problem` when a table does not open or is not whole.
QMap<QString, Counts> countRows(const Aliases &aliases, QString *problem)
{
    TableFilesCatalogue cat(aliases);
    for (Table t : {Table::Source, Table::Category, Table::Files}) {
        if (!cat.open(t)) {
            *problem = cat.lastError();
            return {};
        }
        const QString whole = integrity(cat.path(t));
        if (whole != u"ok") {
            *problem = cat.path(t) + ": " + whole;
            return {};
        }
    }
    return rowsBySource(cat);
}

// An import of the index the way the form does it: work steps, commits by time.
bool import(const Aliases &aliases, const QString &source, const QString &index, QString *problem)
{
    TableFilesCatalogue cat(aliases);
    if (!cat.open(Table::Category) || !cat.open(Table::Files)) {
        *problem = cat.lastError();
        return false;
    }
    TableFilesImport run(cat, source, QStringLiteral("1"), defaultArchiveHost());
    if (!run.open(index)) {
        *problem = run.openError();
        return false;
    }
    if (const IndexImport::StepResult last = run.run(250); !last.ok()) {
        *problem = last.lastError();
        return false;
    }
    if (run.finish())
        return true;
    *problem = run.lastError();
    return false;
}

QString describe(const QMap<QString, Counts> &counts)
{
    QStringList out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << QStringLiteral("%1 %2/%3/%4").arg(it.key()).arg(it.value().categories).arg(it.value().files).arg(it.value().fresh);
    return out.join(QStringLiteral(", "));
}

QStringList leftovers(const QString &folder)
{
    QStringList found;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.contains(QStringLiteral(".new")) || name.startsWith(QStringLiteral(".tarnwick")))
            found << name;
    return found;
}

} // namespace

class StorageCrashTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedCleanLeavesWhatTheNextImportCompletes_data();
    void killedCleanLeavesWhatTheNextImportCompletes();
    void killedFirstStartIsCompletedByTheNext();

private:
    quint32 seed_ = 0;
};

void StorageCrashTest::initTestCase()
{
    seed_ = crashSeed();
    qInfo("TARNWICK_CRASH_SEED=%u", seed_);
}

void StorageCrashTest::killedCleanLeavesWhatTheNextImportCompletes_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("Clean") << false;
    QTest::newRow("Clean, Shift") << true;
}

void StorageCrashTest::killedCleanLeavesWhatTheNextImportCompletes()
{
    QFETCH(bool, shift);
    QTemporaryDir dir;
    const Aliases aliases(dir.filePath("cica"), dir.filePath("priv"));
    QVERIFY(QDir().mkpath(aliases.priv()));
    const Outcome delivered = deliverCatalogue(aliases);
    QVERIFY2(delivered, qPrintable(delivered.error));
    QString error;
    const QString index = dir.filePath("index.txt");
    const auto written = bench::writeIndex(index, dir.filePath("rows.csv"), cica, fileLines, categories);
    QVERIFY2(written, qPrintable(written.error));
    for (const QString &source : {cica, simtel})
        QVERIFY2(import(aliases, source, index, &error), qPrintable(error));
    const QMap<QString, Counts> imported = countRows(aliases, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const Counts full = imported.value(cica);
    QCOMPARE(full.files, fileLines);
    QCOMPARE(imported.value(simtel), full);

    // Each run starts from the imported tables.
    const QString pristine = dir.filePath("pristine");
    QVERIFY(QDir().mkpath(pristine));
    const QStringList tables{"CTGRY.DB", "FILES.DB"};
    for (const QString &t : tables)
        QVERIFY(QFile::copy(aliases.cica() + '/' + t, pristine + '/' + t));
    auto restore = [&] {
        for (const QString &t : tables) {
            for (const char *suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(aliases.cica() + '/' + t + suffix);
            if (!QFile::copy(pristine + '/' + t, aliases.cica() + '/' + t))
                return false;
        }
        return true;
    };
    const QStringList args{"clean", aliases.cica(), aliases.priv(), "1", shift ? "1" : "0"};

    const Run whole = runWorker(args);
    QVERIFY2(!whole.killed && whole.exitCode == 0, qPrintable(whole.output));
    // The deletes of both tables are the last of them, in one transaction.
    const int commits = whole.output.section("commits ", 1).section('\n', 0, 0).toInt();
    QVERIFY2(commits >= 1, qPrintable(whole.output));
    QVERIFY(restore());

    // Before each of Clean's commits, then at random moments of its work.
    QRandomGenerator random(seed_ + (shift ? 1 : 0));
    int killed = 0;
    for (int attempt = 1; attempt <= commits + randomKills; ++attempt) {
        const bool byCommit = attempt <= commits;
        const Run run = runWorker(args, byCommit ? Kill{Kill::AtCommit, attempt}
                                                 : Kill{Kill::AfterMs, int(random.bounded(qMax<qint64>(whole.workMs, 1)))});
        killed += run.killed ? 1 : 0;
        if (byCommit)
            QVERIFY2(run.killed, qPrintable(run.output));
        else if (!run.killed)
            QVERIFY2(run.exitCode == 0, qPrintable(run.output));

        const QMap<QString, Counts> left = countRows(aliases, &error);
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("attempt %1: %2").arg(attempt).arg(error)));
        const QString state = QStringLiteral("attempt %1: %2").arg(attempt).arg(describe(left));
        for (const QString &source : {cica, simtel}) {
            const Counts n = left.value(source);
            if (source == simtel && !shift) {
                QVERIFY2(n == full, qPrintable(state));
                continue;
            }
            // Each table's delete is done whole or not at all; the files' file
            // commits first, so a kill between the two commits leaves only
            // categories without files.
            QVERIFY2(n.files == 0 || n.files == full.files, qPrintable(state));
            QVERIFY2(n.categories == 0 || n.categories == full.categories, qPrintable(state));
            QVERIFY2(!(n.categories == 0 && n.files > 0), qPrintable(state + " (files without categories)"));
        }
        if (attempt == commits) // killed as the deletes were about to commit: neither is
            QVERIFY2(left.value(cica).files == full.files && left.value(cica).categories == full.categories,
                     qPrintable(state));

        // The next import: every file new again where Clean's delete was done.
        const bool filesDeleted = left.value(cica).files == 0;
        QVERIFY2(import(aliases, cica, index, &error), qPrintable(error));
        const Counts after = countRows(aliases, &error).value(cica);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(after.categories, full.categories);
        QCOMPARE(after.files, full.files);
        QCOMPARE(after.fresh, filesDeleted ? full.files : 0);
        QVERIFY(restore());
    }
    qInfo("%d of %d runs killed; a whole Clean takes %lld ms", killed, commits + randomKills, whole.workMs);
}

void StorageCrashTest::killedFirstStartIsCompletedByTheNext()
{
    QTemporaryDir dir;
    const QString sample = QFINDTESTDATA("../../data/cicaindx.txt");
    QVERIFY(!sample.isEmpty());
    // Beside the -wal and -shm files, which a table gets at the latest when it is first opened.
    // The listings of today's archives come in folders of their own.
    const QStringList delivered{"CTGRY.DB", "FILES.DB", "SOURCE.DB", "aminet", "cicaindx-jan96.txt", "cicaindx.txt",
                                "ifarchive", "simtelix.txt", "taygeta"};

    auto deliverIn = [&](const QString &name, Kill kill) {
        const Aliases aliases(dir.filePath(name + "/cica"), dir.filePath(name + "/priv"));
        QDir().mkpath(aliases.priv());
        return std::make_pair(aliases, runWorker({"deliver", aliases.cica(), aliases.priv()}, kill));
    };
    const auto [wholeAliases, whole] = deliverIn("whole", {});
    QVERIFY2(!whole.killed && whole.exitCode == 0, qPrintable(whole.output));
    const int commits = whole.output.section("commits ", 1).section('\n', 0, 0).toInt();
    const int renames = whole.output.section("renames ", 1).section('\n', 0, 0).toInt();
    QVERIFY2(commits >= 3 && renames >= 3, qPrintable(whole.output));

    // Before each commit, after each file moved into place (the last is
    // SOURCE.DB's, after which nothing is left to do), and at random moments.
    QList<Kill> kills;
    for (int n = 1; n <= commits; ++n)
        kills << Kill{Kill::AtCommit, n};
    for (int n = 1; n < renames; ++n)
        kills << Kill{Kill::AfterRename, n};
    QRandomGenerator random(seed_ + 2);
    for (int n = 0; n < randomKills; ++n)
        kills << Kill{Kill::AfterMs, int(random.bounded(qMax<qint64>(whole.workMs, 1)))};
    int killed = 0;
    const int attempts = int(kills.size());
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const Kill kill = kills[attempt - 1];
        const bool byCommit = kill.how != Kill::AfterMs;
        const auto [aliases, run] = deliverIn(QString::number(attempt), kill);
        killed += run.killed ? 1 : 0;
        if (byCommit)
            QVERIFY2(run.killed, qPrintable(run.output));
        const QString where = QStringLiteral("attempt %1").arg(attempt);

        // What a killed start leaves is never a table that is not whole: a
        // SOURCE.DB that is there holds every delivered source.
        if (QFile::exists(aliases.cica() + "/SOURCE.DB")) {
            TableFilesCatalogue cat(aliases);
            QVERIFY2(cat.open(Table::Source), qPrintable(where + ": " + cat.lastError()));
            QCOMPARE(SourceTable(cat).all()->size(), size_t(6));
        }

        // The next start cleans up and delivers what is missing.
        const Run next = runWorker({"deliver", aliases.cica(), aliases.priv()});
        QVERIFY2(!next.killed && next.exitCode == 0, qPrintable(where + ": " + next.output));
        QStringList found = QDir(aliases.cica()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        found.sort();
        found.removeIf([](const QString &name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
        QVERIFY2(leftovers(aliases.cica()).isEmpty(), qPrintable(where + ": " + found.join(' ')));
        QVERIFY2(found == delivered, qPrintable(where + ": " + found.join(' ')));
        QCOMPARE(readAll(aliases.cica() + "/cicaindx.txt"), readAll(sample));
        QString error;
        const QMap<QString, Counts> empty = countRows(aliases, &error);
        QVERIFY2(error.isEmpty(), qPrintable(where + ": " + error));
        QVERIFY(empty.isEmpty());
        TableFilesCatalogue cat(aliases);
        QVERIFY(cat.open(Table::Source));
        QCOMPARE(SourceTable(cat).all()->size(), size_t(6));
        QVERIFY2(import(aliases, cica, aliases.cica() + "/cicaindx.txt", &error), qPrintable(error));
        const Counts imported = countRows(aliases, &error).value(cica);
        QVERIFY(imported.files > 0);
        QCOMPARE(imported.fresh, imported.files);
    }
    qInfo("%d of %d first starts killed; a whole one takes %lld ms", killed, attempts, whole.workMs);
}

QTEST_GUILESS_MAIN(StorageCrashTest)
#include "tst_storagecrash.moc"
