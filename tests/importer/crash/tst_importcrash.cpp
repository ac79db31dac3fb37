#include "IndexGenerator.h"

#include "catalogue/Aliases.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileTable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

namespace {

const QString source = QStringLiteral("CICA/Windows");
constexpr int fileLines = 150000;
constexpr int categories = 750;
constexpr int kills = 24;

// The fields of one line of the generator's CSV (every text quoted).
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
            field += c, ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << field, field.clear();
        else
            field += c;
    }
    fields << field;
    return fields;
}

QString key(const QString &path, const QString &date, const QString &name)
{
    return path + u'|' + date + u'|' + name;
}

// What the tables hold: file keys with their "Seen In Last Upload".
struct Stored {
    QHash<QString, int> files;
    QString problem; // empty when the tables open and hold only rows of the index
    bool unmade = false; // CTGRY.DB or FILES.DB does not exist (yet)
};

Stored inspect(const Aliases &aliases, const QSet<QString> &paths, const QSet<QString> &keys)
{
    Stored stored;
    TableFilesCatalogue cat(aliases);
    for (Table t : {Table::Source, Table::Category, Table::Files}) {
        if (t != Table::Source && !QFileInfo::exists(cat.path(t))) {
            stored.unmade = true;
            stored.problem = cat.path(t) + ": the file does not exist";
            continue; // the tables that exist must still open
        }
        if (!cat.open(t)) {
            stored.problem = cat.lastError();
            return stored;
        }
    }
    if (stored.unmade)
        return stored;
    const auto records = CategoryTable(cat).ofSource(source);
    if (!records) {
        stored.problem = cat.lastError();
        return stored;
    }
    for (const CategoryRecord &r : *records)
        if (!paths.contains(r.pathName))
            stored.problem = "category of no heading: " + r.pathName;
    FileTable files(cat);
    for (const QString &path : paths) {
        const auto rows = files.ofCategory(source, path);
        if (!rows) {
            stored.problem = cat.lastError();
            return stored;
        }
        for (const FileRecord &r : *rows) {
            const QString k = key(r.pathName, dateKey(r.date), r.fileName);
            if (!keys.contains(k))
                stored.problem = "file of no index line: " + k;
            stored.files.insert(k, r.seenInLastUpload.value_or(-1));
        }
    }
    if (files.count() != stored.files.size())
        stored.problem = QStringLiteral("%1 rows, %2 of them under the index's paths")
                             .arg(files.count().value_or(-1))
                             .arg(stored.files.size());
    return stored;
}

} // namespace

class TestImportCrash : public QObject {
    Q_OBJECT

private slots:
    void killedImportsLeaveWholeTables();
};

void TestImportCrash::killedImportsLeaveWholeTables()
{
    QTemporaryDir dir;
    const QString index = dir.filePath("index.txt");
    const QString csv = dir.filePath("rows.csv");
    const auto written = bench::writeIndex(index, csv, source, fileLines, categories);
    QVERIFY2(written, qPrintable(written.error));

    QSet<QString> paths;
    QSet<QString> keys;
    QFile rows(csv);
    QVERIFY(rows.open(QIODevice::ReadOnly | QIODevice::Text));
    while (!rows.atEnd()) {
        const QStringList f = csvFields(QString::fromUtf8(rows.readLine()).chopped(1));
        QCOMPARE(f.size(), 6);
        paths.insert(f[1]);
        keys.insert(key(f[1], f[2], f[3]));
    }
    QCOMPARE(keys.size(), fileLines);

    const Aliases aliases(dir.filePath("cica"), dir.filePath("cica"));
    QVERIFY(QDir().mkpath(aliases.cica()));
    {
        TableFilesCatalogue cat(aliases);
        QVERIFY(cat.create(Table::Source));
    }
    auto importer = [&](bool shortCommits, const QString &cica) {
        auto *process = new QProcess(this);
        QStringList args{"--import-into", cica, index};
        if (shortCommits)
            args << "--commit-ms" << "20";
        process->start(IMPORT_PROGRAM, args);
        return process;
    };

    // How long a whole run takes, measured on a scratch copy of the catalogue.
    qint64 runMs = 0;
    {
        const Aliases scratch(dir.filePath("scratch"), dir.filePath("scratch"));
        QVERIFY(QDir().mkpath(scratch.cica()));
        QElapsedTimer clock;
        clock.start();
        QProcess *process = importer(false, scratch.cica());
        QVERIFY(process->waitForFinished(120000));
        runMs = clock.elapsed();
        QCOMPARE(process->exitCode(), 0);
        delete process;
    }

    // TARNWICK_CRASH_SEED replays a run's kill moments.
    bool given = false;
    quint32 seed = qEnvironmentVariable("TARNWICK_CRASH_SEED").toUInt(&given);
    if (!given)
        seed = QRandomGenerator::global()->generate();
    qInfo("TARNWICK_CRASH_SEED=%u, a whole import takes %lld ms", seed, runMs);
    QRandomGenerator random(seed);
    int killed = 0;
    bool tablesMade = false;
    int unmadeKills = 0;
    for (int attempt = 0; killed < kills && attempt < 10 * kills; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        QProcess *process = importer(attempt % 2 == 1, aliases.cica());
        QVERIFY(process->waitForStarted());
        // The moment of the kill is the point of the test: any time in a run
        // (later runs find most files stored already and finish sooner).
        if (!process->waitForFinished(int(random.bounded(qMax<qint64>(runMs / 2, 1))))) {
            process->kill(); // SIGKILL
            QVERIFY(process->waitForFinished(30000));
        }
        const bool crashed = process->exitStatus() == QProcess::CrashExit;
        if (crashed) {
            ++killed;
        } else {
            QCOMPARE(process->exitCode(), 0);
            // A run that beat the kill sets a shorter bound: the machine's load changes.
            runMs = qMin(runMs, clock.elapsed());
        }
        delete process;
        const Stored stored = inspect(aliases, paths, keys);
        // Killed before it had made CTGRY.DB and FILES.DB (each is built
        // aside and moved in whole): no catalogue yet, which the next run
        // makes. Once there, a table never goes away.
        if (crashed && stored.unmade && !tablesMade) {
            ++unmadeKills;
            continue;
        }
        QVERIFY2(stored.problem.isEmpty(), qPrintable(stored.problem));
        tablesMade = true;
    }
    QCOMPARE(killed, kills);
    qInfo("killed before the tables were made: %d", unmadeKills);

    // A whole import after the kills: every file is there, the ones stored
    // before it marked seen, the others new.
    const QHash<QString, int> before = inspect(aliases, paths, keys).files;
    QProcess *process = importer(false, aliases.cica());
    QVERIFY(process->waitForFinished(120000));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    delete process;
    const Stored after = inspect(aliases, paths, keys);
    QVERIFY2(after.problem.isEmpty(), qPrintable(after.problem));
    QCOMPARE(after.files.size(), fileLines);
    for (auto it = after.files.cbegin(); it != after.files.cend(); ++it)
        QCOMPARE(it.value(), before.contains(it.key()) ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestImportCrash)
#include "tst_importcrash.moc"
