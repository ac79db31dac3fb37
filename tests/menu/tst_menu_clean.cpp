// The menu's Clean: one source's rows or, with Shift, all of them; the
// questions before it, and the boxes when a table fails.
#include "MenuCommandsFixture.h"

#include "importer/ImportLock.h"

#include <QProcess>
#include <QTimer>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

using namespace menutest;

namespace {
// Passes boxes on, noting whether the waiting pointer or a status text was up.
struct StateAtBox final : Dialogs {
    // Keeps references only, so the dialogs, the cursor and the status line must outlive it.
    StateAtBox(Dialogs &next, const WaitCursor &cursor, const StatusLine &status)
        : next_(next), cursor_(cursor), status_(status) {}
    // The state is noted before the box is passed on, so it is what a user would see as the box
    // comes up.
    void stop(const QString &title, const QString &text) override { note(); next_.stop(title, text); }
    void information(const QString &title, const QString &text) override
    {
        note();
        next_.information(title, text);
    }
    bool question(const QString &title, const QString &text) override
    {
        note();
        return next_.question(title, text);
    }
    QStringList states;

private:
    // Gives "arrow|" when the pointer is normal and the status line empty, and
    // "waiting|Working...Please wait..." in the middle of a Clean.
    void note() { states << (cursor_.active() ? "waiting" : "arrow") + QString("|") + status_.text(); }
    Dialogs &next_;
    const WaitCursor &cursor_;
    const StatusLine &status_;
};

// The deletes of the two tables fail with separate boxes, so a test can tell which table was
// reported and in what order.
const QString categoryFailed =
    QStringLiteral("The Delete query of the Category Database failed.  Watch out for falling rocks!");
const QString filesFailed =
    QStringLiteral("The Delete query of the Files Database failed.  Watch out for falling rocks!");
// Expected after each Shift+Clean that was answered with Yes, even when a table failed.
const QString reminder =
    QStringLiteral("Remember that the database is empty.  You MUST use the import feature to reload data.");

// The description goes in, not the source's name: "The chosen one" gives "Empty The chosen one
// Data?".
QString cleanTitle(const QString &d)
{
    return QStringLiteral("Empty ") + d + QStringLiteral(" Data?");
}
QString cleanText(const QString &d)
{
    return QStringLiteral("This cleans out only ") + d
        + QStringLiteral(" source data.  Are you sure you want to do this?");
}

// The question before Clean: of all sources with Shift, else of the chosen
// one, SimTel in Fixture::three().
void expectCleanQuestion(Menu &m, bool shift, bool answer)
{
    // This only scripts the answer. It has to come before cleanPreviousVersion(), and its shift
    // has to match the one last given to cleanReleased(), or the box that appears is a different
    // one.
    if (shift)
        m.scripted.dialogs.expectQuestion(
            "Empty Source Database?", "This cleans out ALL source data.  Are you sure you want to do this?", answer);
    else
        m.scripted.dialogs.expectQuestion(cleanTitle("SimTel Windows Archive"), cleanText("SimTel Windows Archive"),
                                          answer);
}
// Passes boxes on; at the question, another program's import takes the lock.
struct LockAtQuestion final : Dialogs {
    // Both arguments are kept by reference. Use it only where the question is expected after the
    // lock, as any question passed through it tries to take the lock.
    LockAtQuestion(Dialogs &next, ImportLock &lock) : next_(next), lock_(lock) {}
    void stop(const QString &title, const QString &text) override { next_.stop(title, text); }
    void information(const QString &title, const QString &text) override { next_.information(title, text); }
    bool question(const QString &title, const QString &text) override
    {
        // The lock is tried before the answer goes back, so a Clean that gets its Yes finds the
        // catalogue already taken. The result isn't looked at here; the test sees it by the
        // refusal that follows.
        lock_.tryLock(ImportLock::Task::Import, "Garbo/Windows");
        return next_.question(title, text);
    }

private:
    Dialogs &next_;
    ImportLock &lock_;
};
} // namespace

// The tests share one course: open a menu on some sources, fill their rows, pass the Shift state
// to cleanReleased(), script the boxes, run cleanPreviousVersion() and compare what is left.
// Without a call to cleanReleased() the Clean is the plain one. rowCounts() gives "source:
// categories/files", so an untouched source reads "2/4" and a cleaned one is not listed.
class MenuCleanTest : public QObject {
    Q_OBJECT
private slots:
    void cleanOfSourceWithoutRowsIsSilent();
    void cleanRemovesExactlyOneSource_data();
    void cleanRemovesExactlyOneSource();
    void cleanAnsweredNoDeletesNothing_data();
    void cleanAnsweredNoDeletesNothing();
    void shiftCleanEmptiesBothTablesAndKeepsSources();
    void cleanReportsTablesThatFail_data();
    void cleanReportsTablesThatFail();
    void cleanRefusedWhileTheCatalogueIsLocked_data();
    void cleanRefusedWhileTheCatalogueIsLocked();
    void cleanReportsALockedTable_data();
    void cleanReportsALockedTable();
    void cleanLetsTheMenuRunItsTimers_data();
    void cleanLetsTheMenuRunItsTimers();
};

void MenuCleanTest::cleanOfSourceWithoutRowsIsSilent()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    // Only a source that is not the chosen one gets rows, so the Clean has nothing to delete and
    // CICA's rows must stay.
    QVERIFY(m.fillRows({"CICA/Windows"}));
    expectCleanQuestion(m, false, true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    // The question is the one box shown: finding no rows is not reported as an error.
    QCOMPARE(m.scripted.dialogs.shown().size(), 1);
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4"}));
}

// Names that would go wrong if they were pasted into a query, used as a pattern or cut at a comma,
// dot or blank.
void MenuCleanTest::cleanRemovesExactlyOneSource_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "CICA/Windows";
    QTest::newRow("comma, dots, blank") << "a,b..c d";
    QTest::newRow("quotes and wildcards") << "It's \"%\" *";
    QTest::newRow("non-ASCII") << "Ærø/Øst";
}

void MenuCleanTest::cleanRemovesExactlyOneSource()
{
    QFETCH(QString, name);
    Menu m;
    // Neighbours that a pattern or a cut-off name would also hit.
    const QStringList others = {"a", "a,b", "a,b..c", "A,B..C D", "It's", "Ærø", name + " "};
    // "Yes" marks the chosen source, and all the neighbours get "No". For "a,b..c d" the
    // neighbours include its beginnings "a", "a,b" and "a,b..c", the same name in capitals, and
    // the name with a blank added.
    QList<Source> sources{{name, "The chosen one", "Yes"}};
    for (const QString &other : others)
        sources << Source{other, "Other " + other, "No"};
    QVERIFY(m.open(sources));
    QVERIFY(m.fillRows(QStringList(others) << name));
    // Compared byte for byte after the Clean, so any write to the source table shows, even one
    // that leaves its records equal.
    const QByteArray sourceBefore = readAll(m.sourcePath());
    m.scripted.dialogs.expectQuestion(cleanTitle("The chosen one"), cleanText("The chosen one"), true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QStringList expected;
    QStringList sorted = others;
    // The neighbours are sorted by character code, capitals before small letters, to match the
    // order of rowCounts(). The chosen name is left out, since it must have no rows.
    std::sort(sorted.begin(), sorted.end());
    for (const QString &other : sorted)
        expected << other + ": 2/4";
    QCOMPARE(m.rowCounts(), expected);
    QCOMPARE(readAll(m.sourcePath()), sourceBefore);
    // After the cleared status line, what went.
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", "",
                                                    "Clean removed 4 files and 2 categories of The chosen one."}));
    // One waiting period covers the deletes of both tables, and it has ended by the time the call
    // returns.
    QCOMPARE(m.scripted.waitCursor.timesBegun(), 1);
    QVERIFY(!m.scripted.waitCursor.active());
}

void MenuCleanTest::cleanAnsweredNoDeletesNothing_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("plain") << false;
    QTest::newRow("Shift") << true;
}

void MenuCleanTest::cleanAnsweredNoDeletesNothing()
{
    QFETCH(bool, shift);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    // The Shift state is handed over before the Clean runs, which then asks the question that
    // belongs to it.
    m.commands.cleanReleased(shift);
    expectCleanQuestion(m, shift, false);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4", "SimTel/Win3: 2/4"}));
    // After a No, the status line was never touched, so the working text comes only after the
    // question.
    QVERIFY(m.scripted.statusHistory.isEmpty());
    QVERIFY(m.window.events.isEmpty());
}

void MenuCleanTest::shiftCleanEmptiesBothTablesAndKeepsSources()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.stamp("CICA/Windows", "00:10:00", QDate(1996, 1, 2)));
    // Three sources with 2 categories and 4 files each, which gives the 6 categories and 12 files
    // in the answer.
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3", "Garbo/Windows"}));
    const QByteArray sourceBefore = readAll(m.sourcePath());
    m.commands.cleanReleased(true);
    expectCleanQuestion(m, true, true);
    m.scripted.dialogs.expectInformation("Reminder!", reminder);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList());
    QCOMPARE(readAll(m.sourcePath()), sourceBefore);
    // The selection survives too: SimTel is still the chosen source, though its rows are gone.
    QCOMPARE(m.selectedValues(), QStringList({"No", "Yes", "No"}));
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", "",
                                                    "Clean removed 12 files and 6 categories of every source."}));
    QVERIFY(!m.scripted.waitCursor.active());
    // A Shift+Clean that went through shows the window once. In the No and locked cases the list
    // of events stays empty.
    QCOMPARE(m.window.events, QStringList({"show"}));
}

void MenuCleanTest::cleanReportsTablesThatFail_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("broken"); // "ctgry" or "files"
    QTest::addColumn<QString>("how");    // "missing" or "garbage"
    // Titles and texts alternate in one flat list, holding only the stop boxes. The question and
    // the Shift reminder are scripted apart from them.
    QTest::addColumn<QStringList>("boxes"); // title, text, title, text ...
    QTest::addColumn<QString>("said");      // after the cleared status line; empty: nothing
    // A table that is not there holds no rows: the other one is cleaned alone.
    QTest::newRow("plain, CTGRY.DB missing") << false << "ctgry" << "missing" << QStringList{"Error", categoryFailed}
                                             << "Clean removed 4 files and 0 categories of SimTel Windows Archive.";
    // Both sources have 4 files, so all 8 go, while the missing table adds 0 categories. The plain
    // row above loses only SimTel's 4.
    QTest::newRow("Shift, CTGRY.DB missing")
        << true << "ctgry" << "missing" << QStringList{"Error!", "Unable to open file :cica:ctgry.db"}
        << "Clean removed 8 files and 0 categories of every source.";
    // One that is there but does not open may hold rows: the other one keeps
    // its rows too, so no file is left without its category.
    QTest::newRow("plain, FILES.DB not a database")
        << false << "files" << "garbage" << QStringList{"Error", categoryFailed, "Error", filesFailed} << "";
    // The table that can't be opened is named in a box of its own, and the healthy one is reported
    // as failed as well, because its delete is not carried out.
    QTest::newRow("Shift, FILES.DB not a database")
        << true << "files" << "garbage"
        << QStringList{"Error", categoryFailed, "Error!", "Unable to open file :cica:files.db"} << "";
}

void MenuCleanTest::cleanReportsTablesThatFail()
{
    QFETCH(bool, shift);
    QFETCH(QString, broken);
    QFETCH(QString, how);
    QFETCH(QStringList, boxes);
    QFETCH(QString, said);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    const QString brokenPath = broken == "ctgry" ? m.categoryPath() : m.filesPath();
    const QByteArray garbage = QByteArray(2048, 'G');
    // The table is taken away only after the rows were written, so the other table has something
    // to lose or keep.
    QVERIFY(QFile::remove(brokenPath));
    if (how == "garbage")
        QVERIFY(writeFile(brokenPath, garbage));

    // It gets one entry for each box. Shift with FILES.DB as garbage makes four: the question, two
    // stops and the reminder.
    StateAtBox watched(m.scripted.dialogs, m.scripted.waitCursor, m.scripted.status);
    Runtime rt{watched, m.scripted.sound, m.scripted.launcher, m.scripted.clock, m.scripted.status,
               m.scripted.waitCursor};
    // A second set of commands on the same catalogue, because m.commands was not given the
    // watching dialogs. It shares the scripted status line and pointer with m, so the checks below
    // still read them there.
    MenuCommands commands(rt, m.config, m.forms, m.window);
    commands.open();
    commands.cleanReleased(shift);
    expectCleanQuestion(m, shift, true);
    // Takes the list two entries at a time: four entries give the boxes at 0 and 2.
    for (qsizetype i = 0; i + 1 < boxes.size(); i += 2)
        m.scripted.dialogs.expectStop(boxes[i], boxes[i + 1]);
    if (shift)
        m.scripted.dialogs.expectInformation("Reminder!", reminder);
    commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    // Every box, the failure's too, comes with the arrow pointer and no status text.
    QCOMPARE(watched.states, QStringList(1 + boxes.size() / 2 + (shift ? 1 : 0), "arrow|"));

    // The broken table is left as it was; the other one was cleaned only
    // when the broken one is not there.
    if (how == "garbage")
        QCOMPARE(readAll(brokenPath), garbage);
    else
        QVERIFY(!QFile::exists(brokenPath));
    // Only the healthy table is opened and read, since the other one is missing or no database.
    TableFilesCatalogue cat(m.aliases());
    const Table intact = broken == "ctgry" ? Table::Files : Table::Category;
    QVERIFY(cat.open(intact));
    Statement count = cat.database().prepare(broken == "ctgry"
                                                 ? "SELECT \"Source Name\" FROM files.FILES"
                                                 : "SELECT \"Source Name\" FROM ctgry.CTGRY");
    QStringList left;
    // There is one entry for each row, so a source with 4 files comes four times until the
    // duplicates are removed.
    while (count.step() == SQLITE_ROW)
        left << count.text(0);
    left.removeDuplicates();
    left.sort();
    const QStringList both{"CICA/Windows", "SimTel/Win3"};
    // Garbage keeps both sources. With a missing table, Shift leaves none and the plain Clean
    // leaves only CICA, as SimTel was the chosen one.
    QCOMPARE(left, how == "garbage" ? both : shift ? QStringList() : QStringList({"CICA/Windows"}));
    // The working text and its clearing come even when both deletes fail. Only the answer depends
    // on something having been cleaned.
    QStringList status{"Working...Please wait...", ""};
    if (!said.isEmpty())
        status << said;
    QCOMPARE(m.scripted.statusHistory, status);
    QVERIFY(!m.scripted.waitCursor.active());
}

void MenuCleanTest::cleanRefusedWhileTheCatalogueIsLocked_data()
{
    QTest::addColumn<bool>("shift");
    // Tells who has the lock and how. "unrecorded" and "ended" are imports that hold it but whose
    // record is then removed or changed, and "at question" takes it later, from inside the
    // question.
    QTest::addColumn<QString>("holder"); // "import", "clean", "clean all", "unrecorded", "ended", "at question"
    QTest::addColumn<QString>("running");
    QTest::newRow("plain, an import runs") << false << "import" << "An import of Garbo/Windows";
    QTest::newRow("Shift, an import runs") << true << "import" << "An import of Garbo/Windows";
    QTest::newRow("plain, another Clean runs") << false << "clean" << "A Clean of Garbo/Windows";
    QTest::newRow("plain, another Shift+Clean runs") << false << "clean all" << "A Clean of every source";
    QTest::newRow("Shift, its holder is not recorded") << true << "unrecorded" << "Another import or Clean";
    // A record left by a killed program of this machine names nobody.
    QTest::newRow("plain, the record is a program's that has ended")
        << false << "ended" << "Another import or Clean";
    QTest::newRow("plain, an import begins while the question is open")
        << false << "at question" << "An import of Garbo/Windows";
}

void MenuCleanTest::cleanRefusedWhileTheCatalogueIsLocked()
{
    QFETCH(bool, shift);
    QFETCH(QString, holder);
    QFETCH(QString, running);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    // A second lock object on the same directory plays the other program. It lives in this
    // process, so its record carries the test's own process number.
    ImportLock other(m.config.aliases.cica());
    // An empty source name records a Clean of every source. Nothing is locked yet for "at
    // question".
    if (holder == "clean all")
        QCOMPARE(other.tryLock(ImportLock::Task::Clean, QString()), ImportLock::Result::Locked);
    else if (holder == "clean")
        QCOMPARE(other.tryLock(ImportLock::Task::Clean, "Garbo/Windows"), ImportLock::Result::Locked);
    else if (holder != "at question")
        QCOMPARE(other.tryLock(ImportLock::Task::Import, "Garbo/Windows"), ImportLock::Result::Locked);
    // Removing the record does not free the lock, so the Clean is still refused but can't name the
    // holder.
    if (holder == "unrecorded")
        QVERIFY(QFile::remove(other.holderPath()));
    if (holder == "ended") {
        QProcess ended;
        // A short program is run to its end to get the number of a process that did exist and is
        // now gone.
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted(10000));
        // Read while the process is known to have started, because QProcess gives 0 once it has
        // finished.
        const qint64 endedPid = ended.processId();
        QVERIFY(endedPid > 0);
        QVERIFY(ended.waitForFinished(10000));
        QByteArray record = readAll(other.holderPath());
        const QByteArray pid = "pid=" + QByteArray::number(::getpid());
        // Makes sure that the replacement below finds its text. Otherwise the record would go on
        // naming the running test and the row would check the wrong case.
        QVERIFY(record.contains(pid));
        record.replace(pid, "pid=" + QByteArray::number(endedPid));
        QVERIFY(writeFile(other.holderPath(), record));
    }

    // Put in front for all rows, but it acts only when a question is asked, which before the
    // refusal happens only in the "at question" row.
    LockAtQuestion dialogs(m.scripted.dialogs, other);
    Runtime rt{dialogs, m.scripted.sound, m.scripted.launcher, m.scripted.clock, m.scripted.status,
               m.scripted.waitCursor};
    MenuCommands commands(rt, m.config, m.forms, m.window);
    commands.open();
    commands.cleanReleased(shift);
    // Said at once, before the question, unless the lock was taken after it.
    if (holder == "at question")
        expectCleanQuestion(m, shift, true);
    // The holder is this very process, so the user, machine and process number expected are the
    // test's own. Without a usable record, a fixed phrase takes their place.
    const QString who = holder == "unrecorded" || holder == "ended"
        ? QStringLiteral("the program that holds it did not say who it is")
        : QStringLiteral("user %1 on %2, process %3")
              .arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name), QSysInfo::machineHostName())
              .arg(::getpid());
    // All three values go in with one arg() call, so a percent sign within the path or the user
    // name is not taken for another placeholder.
    m.scripted.dialogs.expectStop("Catalogue In Use",
                                  QStringLiteral("%1 is running on the catalogue in '%2' (%3). Nothing is cleaned "
                                                 "while it runs: wait until it has ended, then clean again.")
                                      .arg(running, m.config.aliases.cica(), who));
    commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4", "SimTel/Win3: 2/4"}));
    // A refusal leaves no trace on the status line, even when the question had been answered with
    // Yes.
    QVERIFY(m.scripted.statusHistory.isEmpty());
    QVERIFY(m.window.events.isEmpty());

    // Once it has ended, the Clean runs; its own holder record goes with it.
    other.unlock();
    // This goes through m.commands, whose dialogs don't include LockAtQuestion. The commands used
    // above would have the question take the lock again.
    m.commands.cleanReleased(shift);
    expectCleanQuestion(m, shift, true);
    if (shift)
        m.scripted.dialogs.expectInformation("Reminder!", reminder);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), shift ? QStringList() : QStringList({"CICA/Windows: 2/4"}));
    QVERIFY(!QFileInfo::exists(other.holderPath()));
}

void MenuCleanTest::cleanReportsALockedTable_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("held"); // the table another program writes to
    QTest::newRow("plain, FILES.DB") << false << "files";
    QTest::newRow("plain, CTGRY.DB") << false << "ctgry";
    QTest::newRow("Shift, FILES.DB") << true << "files";
}

void MenuCleanTest::cleanReportsALockedTable()
{
    // Another program holds one table for itself: neither table loses a row
    // (no file without its category, no category without its files), both
    // deletes say so, and after that the menu works on.
    QFETCH(bool, shift);
    QFETCH(QString, held);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"SimTel/Win3"}));
    Database other;
    QVERIFY(other.open(held == "files" ? m.filesPath() : m.categoryPath(), SQLITE_OPEN_READWRITE));
    // An exclusive transaction on a separate connection keeps the menu's connection from writing
    // to this table. It is begun after the rows are in, as fillRows() needs the table too.
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    m.commands.cleanReleased(shift);
    expectCleanQuestion(m, shift, true);
    // Both boxes are expected, category first, whichever of the two tables is held.
    m.scripted.dialogs.expectStop("Error", categoryFailed);
    m.scripted.dialogs.expectStop("Error", filesFailed);
    if (shift)
        m.scripted.dialogs.expectInformation("Reminder!", reminder);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    // Given up before rowCounts(), which has to read the table that was held.
    QVERIFY(other.exec("ROLLBACK"));
    other.close();
    QCOMPARE(m.rowCounts(), QStringList({"SimTel/Win3: 2/4"}));
    if (shift)
        return;

    // The plain state passed to cleanReleased() above still holds, so the same commands clean the
    // same source again, now without a failure.
    expectCleanQuestion(m, false, true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList());
}

void MenuCleanTest::cleanLetsTheMenuRunItsTimers_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("one source") << false;
    QTest::newRow("Shift: every source") << true;
}

void MenuCleanTest::cleanLetsTheMenuRunItsTimers()
{
    QFETCH(bool, shift);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    m.commands.cleanReleased(shift);
    expectCleanQuestion(m, shift, true);
    if (shift)
        m.scripted.dialogs.expectInformation("Reminder!", reminder);
    // A timer started as the deletes begin fires while they run, under
    // their status line and the waiting pointer, not once they are done.
    QStringList during;
    // The slot runs as the status line changes, so the timer is started before the first delete.
    // It fires when events are next handled. If the Clean handled none, the list would still be
    // empty at the comparison below.
    connect(&m.scripted.status, &StatusLine::changed, this, [&](const QString &text) {
        if (text == QStringLiteral("Working...Please wait..."))
            QTimer::singleShot(0, this, [&] {
                // The state is read when the timer fires, not when it is started. Firing after the
                // deletes would give an empty text and "|arrow".
                during << m.scripted.status.text() + (m.scripted.waitCursor.active() ? "|waiting" : "|arrow");
            });
    });
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(during, QStringList{"Working...Please wait...|waiting"});
    QCOMPARE(m.rowCounts(), shift ? QStringList() : QStringList({"CICA/Windows: 2/4"}));
    // The cleaning state has to end with the call, although events were handled in the middle of
    // it.
    QVERIFY(!m.commands.isCleaning());
}

QTEST_MAIN(MenuCleanTest)
#include "tst_menu_clean.moc"
