/*
 * Checks an answer table that is built in batches on a thread of its own while the test reads it.
 * Each test first takes the rows of an undisturbed build as its reference, then starts a second
 * build with begin() and compares. A Pacer, shared by the two threads, holds the build after a
 * batch so that the test can look at a known state, change the catalogue or stop the build. Batch
 * size and hook are set before begin(), and finish() gives the outcome at the end.
 */
#include "ReportFixture.h"

#include "catalogue/Transaction.h"
#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/FileTable.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
const QString source = QStringLiteral("CICA/Windows");
const QString desktop = QStringLiteral("Desktop Utilities");
const QString desktopPath = QStringLiteral("/pub/win3/desktop");

// The row number is part of the text, so a comparison also fails when the right files come with
// wrong numbers.
QString rowText(const AnswerRow &row)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(row.row)
        .arg(row.fileName, row.date.toString(Qt::ISODate),
             row.seenInLastUpload ? QString::number(*row.seenInLastUpload) : QString());
}

// Holds the build's thread after each batch but the last, until the test
// lets it go on or the build is asked to stop.
class Pacer {
public:
    explicit Pacer(qint64 total) : total_(total) {}

    AnswerTable::BatchDone hook()
    {
        return [this](qint64 rows, const std::atomic<bool> &stopping) {
            // The batch that reaches the total is not held, so the build can end without a
            // release. A total of 0 lets every batch through.
            if (rows >= total_)
                return;
            std::unique_lock lock(mutex_);
            ++arrived_;
            pausedAt_ = rows;
            changed_.notify_all();
            // Pauses and releases are counted, so a release that comes before its pause is not
            // lost. The wait is cut into steps of 1 ms because setting the stopping flag does not
            // notify changed_; without them a stopped build could sleep here for good.
            while (released_ < arrived_ && !stopping.load())
                changed_.wait_for(lock, std::chrono::milliseconds(1));
        };
    }
    // The rows committed when the build's thread stopped for the n-th time (1-based).
    qint64 awaitPause(int n)
    {
        std::unique_lock lock(mutex_);
        // pausedAt_ is that of the latest pause, so it belongs to the n-th one only as long as the
        // test has not released the build beyond it.
        changed_.wait(lock, [&] { return arrived_ >= n; });
        return pausedAt_;
    }
    void release()
    {
        const std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }

private:
    qint64 total_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    int released_ = 0;
    qint64 pausedAt_ = 0;
};

QStringList privEntries(const QString &priv)
{
    // The pattern also catches other files whose names begin with TARNSET, so the tests notice
    // anything left beside the table itself.
    return QDir(priv).entryList({QStringLiteral("TARNSET*")}, QDir::Files | QDir::Hidden);
}
} // namespace

class AnswerBuildTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readWhileBuildingGivesTheFinishedRows_data();
    void readWhileBuildingGivesTheFinishedRows();
    void rowsAreThoseOfTheClick_data();
    void rowsAreThoseOfTheClick();
    void stopLeavesPrivSound_data();
    void stopLeavesPrivSound();

private:
    QStringList finishedRows(ReportSelection selection);
    std::unique_ptr<ReportFixture> f;
};

// Runs before every data row, so each one starts with fresh folders and with the source and
// category but no files.
void AnswerBuildTest::init()
{
    f = std::make_unique<ReportFixture>();
    QVERIFY(f->setUp());
    QVERIFY(f->addSource(source, QStringLiteral("CICA Windows Internet Site")));
    QVERIFY(f->addCategory(source, desktop, desktopPath));
}

// The rows of a build that was not read before it ended.
QStringList AnswerBuildTest::finishedRows(ReportSelection selection)
{
    AnswerTable answer(f->catalogue());
    // A failure comes back as a single row holding the error, so it shows up in the comparison. An
    // empty list therefore means a build that succeeded with no rows.
    if (answer.build(source, desktop, selection) != AnswerBuild::Built || !answer.open())
        return {QStringLiteral("not built: ") + answer.lastError()};
    QStringList rows;
    answer.read(1, [&](const AnswerRow &row) {
        rows << rowText(row);
        return true;
    });
    return rows;
}

void AnswerBuildTest::readWhileBuildingGivesTheFinishedRows_data()
{
    QTest::addColumn<ReportSelection>("selection");
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("batch");
    // 100 rows in batches of 7 give 99 / 7 = 14 pauses, at 7, 14 and so on up to 98, and a last
    // batch of 2.
    QTest::newRow("all files, batches of 7") << ReportSelection::AllFiles << 100 << 7;
    QTest::newRow("new files, batches of 5") << ReportSelection::NewFiles << 100 << 5;
    // Here the last batch is a full one: 39 / 8 = 4 pauses, at 8, 16, 24 and 32, and the fifth
    // batch reaches 40 and is not held.
    QTest::newRow("rows a multiple of the batch") << ReportSelection::AllFiles << 40 << 8;
    QTest::newRow("a batch of one row") << ReportSelection::NewFiles << 12 << 1;
    // The only batch holds all 30 rows, so there is no pause and the loop over the pauses is
    // skipped.
    QTest::newRow("one batch") << ReportSelection::AllFiles << 30 << 1000;
}

void AnswerBuildTest::readWhileBuildingGivesTheFinishedRows()
{
    QFETCH(ReportSelection, selection);
    QFETCH(int, files);
    QFETCH(int, batch);
    QVERIFY(f->addManyFiles(source, desktopPath, files));
    const QStringList finished = finishedRows(selection);
    const qint64 total = finished.size();
    QVERIFY(total > 0);

    AnswerTable answer(f->catalogue());
    answer.setBatchRows(batch);
    Pacer pacer(total);
    answer.setBatchDone(pacer.hook());
    QCOMPARE(answer.begin(source, desktop, selection), AnswerBuild::Built);
    QVERIFY(answer.open());
    QStringList growing;
    // Every pause: the rows committed so far, read without waiting.
    const int pauses = int((total - 1) / batch);
    for (int pause = 1; pause <= pauses; ++pause) {
        // From here to release() the build's thread stands in the hook, so the counts checked
        // below cannot move.
        const qint64 ready = pacer.awaitPause(pause);
        QVERIFY(answer.isBuilding());
        QCOMPARE(answer.rowsReady(), ready);
        QVERIFY(ready < total);
        // All files are counted before their first rows, the new files after them.
        const bool counted = selection == ReportSelection::AllFiles || pause > 1;
        QCOMPARE(answer.knownCount(), counted ? std::optional<qint64>(total) : std::nullopt);
        // Goes on after the rows already read. Returning false at row number ready ends the read
        // there; asking for one more row would wait for a build that is itself waiting for
        // release().
        QVERIFY(answer.read(growing.size() + 1, [&](const AnswerRow &row) {
            growing << rowText(row);
            return row.row < ready;
        }));
        QCOMPARE(growing.size(), ready);
        pacer.release();
    }
    // The rest, waiting for them as printing does.
    QVERIFY(answer.read(growing.size() + 1, [&](const AnswerRow &row) {
        growing << rowText(row);
        return true;
    }));
    QCOMPARE(growing, finished);
    // With false the build is not asked to stop, so this gives the result of a complete one.
    QCOMPARE(answer.finish(false), AnswerBuild::Built);
    QVERIFY(!answer.isBuilding());
    QCOMPARE(answer.rowsReady(), total);
    // Left as a one-pass build leaves it.
    QCOMPARE(privEntries(f->priv()), QStringList{QStringLiteral("TARNSET.DB")});
    QCOMPARE(answer.count(), std::optional<qint64>(total));
}

void AnswerBuildTest::rowsAreThoseOfTheClick_data()
{
    QTest::addColumn<bool>("clean");
    QTest::addColumn<ReportSelection>("selection");
    QTest::newRow("Clean of the source, all files") << true << ReportSelection::AllFiles;
    QTest::newRow("Clean of the source, new files") << true << ReportSelection::NewFiles;
    QTest::newRow("an import, all files") << false << ReportSelection::AllFiles;
    QTest::newRow("an import, new files") << false << ReportSelection::NewFiles;
}

void AnswerBuildTest::rowsAreThoseOfTheClick()
{
    QFETCH(bool, clean);
    QFETCH(ReportSelection, selection);
    QVERIFY(f->addManyFiles(source, desktopPath, 60));
    const QStringList before = finishedRows(selection);

    AnswerTable answer(f->catalogue());
    answer.setBatchRows(4);
    Pacer pacer(before.size());
    answer.setBatchDone(pacer.hook());
    QCOMPARE(answer.begin(source, desktop, selection), AnswerBuild::Built);
    QVERIFY(answer.open());
    // Four rows are committed and the build is held, so the change below falls in the middle of
    // it.
    pacer.awaitPause(1);
    // Meanwhile the browser's own connection changes the category's files.
    if (clean) {
        QVERIFY2(f->catalogue().cleanSource(source), qPrintable(f->catalogue().lastError()));
    } else {
        Transaction transaction(f->catalogue());
        QVERIFY(transaction);
        FileTable files(f->catalogue());
        for (int i = 0; i < 30; ++i) {
            // These files are added once and never marked, so they count as new, and a later
            // report grows by 30 with either selection.
            const FileRecord record{source, desktopPath, QDate(1994, 6, 1),
                                    QStringLiteral("aaa%1.zip").arg(i), std::nullopt, QStringLiteral("added")};
            QCOMPARE(files.markOrAdd(record), FileTable::Mark::Added);
        }
        QVERIFY(transaction.commit());
    }
    const int pauses = int((before.size() - 1) / 4);
    // The first pause was already awaited above, so awaitPause(1) returns at once. All 60 files
    // give 59 / 4 = 14 pauses, the 20 new ones 19 / 4 = 4.
    for (int pause = 1; pause <= pauses; ++pause) {
        pacer.awaitPause(pause);
        pacer.release();
    }
    QStringList rows;
    QVERIFY(answer.read(1, [&](const AnswerRow &row) {
        rows << rowText(row);
        return true;
    }));
    QCOMPARE(answer.finish(false), AnswerBuild::Built);
    // Neither the deleted nor the added files may show: the rows are those the category had when
    // begin() was called.
    QCOMPARE(rows, before);
    // The next report has what was committed meanwhile.
    answer.close();
    const QStringList after = finishedRows(selection);
    if (clean)
        QCOMPARE(after, QStringList{});
    else
        QCOMPARE(after.size(), before.size() + 30);
}

void AnswerBuildTest::stopLeavesPrivSound_data()
{
    QTest::addColumn<bool>("whileBuilding");
    QTest::newRow("stopped while building") << true;
    QTest::newRow("stopped once built") << false;
}

void AnswerBuildTest::stopLeavesPrivSound()
{
    QFETCH(bool, whileBuilding);
    QVERIFY(f->addManyFiles(source, desktopPath, 50));
    const QStringList finished = finishedRows(ReportSelection::AllFiles);
    {
        AnswerTable answer(f->catalogue());
        answer.setBatchRows(5);
        // The total decides the case: with the real one the build is held after 5 of 50 rows, with
        // 0 it runs through unhindered.
        Pacer pacer(whileBuilding ? finished.size() : 0);
        answer.setBatchDone(pacer.hook());
        QCOMPARE(answer.begin(source, desktop, ReportSelection::AllFiles), AnswerBuild::Built);
        QVERIFY(answer.open());
        if (whileBuilding) {
            pacer.awaitPause(1);
            // No release() is needed: the stop request itself ends the wait in the hook.
            QCOMPARE(answer.finish(true), AnswerBuild::Stopped);
            // No half table: nothing of it is left.
            QCOMPARE(privEntries(f->priv()), QStringList{});
            QVERIFY(!answer.open());
        } else {
            // Reading to the last row makes sure that the build has written everything, so the
            // stop below comes too late to discard the table and the result is still Built.
            QVERIFY(answer.read(1, [](const AnswerRow &) { return true; }));
            QCOMPARE(answer.finish(true), AnswerBuild::Built);
            QCOMPARE(privEntries(f->priv()), QStringList{QStringLiteral("TARNSET.DB")});
            QCOMPARE(answer.count(), std::optional<qint64>(finished.size()));
        }
    }
    // The next report builds and reads as ever.
    QCOMPARE(finishedRows(ReportSelection::AllFiles), finished);
}

QTEST_GUILESS_MAIN(AnswerBuildTest)
#include "tst_answerbuild.moc"
