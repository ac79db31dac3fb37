// The menu's Clean: one source's rows or, with Shift, all of them; the
// questions before it, and the boxes when a table fails.
#include "MenuCommandsFixture.h"

using namespace menutest;

namespace {
// Passes boxes on, noting whether the waiting pointer or a status text was up.
struct StateAtBox final : Dialogs {
    // Keeps references only, so the dialogs, the pointer and the status line must outlive this
    // object.
    StateAtBox(Dialogs &next, const WaitCursor &cursor, const StatusLine &status)
        : next_(next), cursor_(cursor), status_(status) {}
    // The state is noted before the call goes on, so it is the one at the moment the box comes up,
    // not the one after its answer.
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
    // Gives "arrow|" when nothing is going on, or "waiting|Working...Please wait..." if a box came
    // up in the middle of the work.
    void note() { states << (cursor_.active() ? "waiting" : "arrow") + QString("|") + status_.text(); }
    Dialogs &next_;
    const WaitCursor &cursor_;
    const StatusLine &status_;
};

const QString categoryFailed =
    QStringLiteral("The Delete query of the Category Database failed.  Watch out for falling rocks!");
const QString filesFailed =
    QStringLiteral("The Delete query of the Files Database failed.  Watch out for falling rocks!");
const QString reminder =
    QStringLiteral("Remember that the database is empty.  You MUST use the import feature to reload data.");

// Takes the source's description, which the user sees on the button, not the name its rows are
// stored under.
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
    // Call this before cleanPreviousVersion(), because the answer has to be scripted by the time
    // the question comes.
    if (shift)
        m.scripted.dialogs.expectQuestion(
            "Empty Source Database?", "This cleans out ALL source data.  Are you sure you want to do this?", answer);
    else
        m.scripted.dialogs.expectQuestion(cleanTitle("SimTel Windows Archive"), cleanText("SimTel Windows Archive"),
                                          answer);
}
} // namespace

// Drives the commands directly, without a form. The Shift state goes in through cleanReleased(),
// and cleanPreviousVersion() then asks and deletes. Tests that never call cleanReleased() get the
// plain variant.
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
    void cleanReportsALockedTable();
};

// SimTel is the chosen source, but only CICA has rows. The question still comes, and deleting
// nothing counts as success.
void MenuCleanTest::cleanOfSourceWithoutRowsIsSilent()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows"}));
    expectCleanQuestion(m, false, true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    // One box in all: the question, with neither an error nor a reminder after it.
    QCOMPARE(m.scripted.dialogs.shown().size(), 1);
    // The counts are category rows, then file rows: CICA keeps its 2 and 4.
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4"}));
}

// Names that would go wrong if they were pasted into a query, split at a comma or dot, used as a
// pattern or narrowed to ASCII.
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
    // Name and description differ on purpose: the question shows the description, while the rows
    // are found by the name.
    QList<Source> sources{{name, "The chosen one", "Yes"}};
    for (const QString &other : others)
        sources << Source{other, "Other " + other, "No"};
    QVERIFY(m.open(sources));
    QVERIFY(m.fillRows(QStringList(others) << name));
    // The bytes of the source table are kept to show that a Clean does not write to it at all.
    const QByteArray sourceBefore = readAll(m.sourcePath());
    m.scripted.dialogs.expectQuestion(cleanTitle("The chosen one"), cleanText("The chosen one"), true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QStringList expected;
    // The expected list is put in the order rowCounts() gives, which is by character code: "A,B..C
    // D" comes before "a".
    QStringList sorted = others;
    std::sort(sorted.begin(), sorted.end());
    for (const QString &other : sorted)
        expected << other + ": 2/4";
    QCOMPARE(m.rowCounts(), expected);
    QCOMPARE(readAll(m.sourcePath()), sourceBefore);
    // The text goes up once and is cleared once, so the two tables share one spell of work. The
    // same holds for the waiting pointer below.
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", ""}));
    QCOMPARE(m.scripted.waitCursor.timesBegun(), 1);
    QVERIFY(!m.scripted.waitCursor.active());
}

void MenuCleanTest::cleanAnsweredNoDeletesNothing_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("plain") << false;
    QTest::newRow("Shift") << true;
}

// No must leave everything as it was, with and without Shift: rows, status line and menu window.
void MenuCleanTest::cleanAnsweredNoDeletesNothing()
{
    QFETCH(bool, shift);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    // The Shift state has to be reported before the command runs, as it decides which question is
    // asked.
    m.commands.cleanReleased(shift);
    expectCleanQuestion(m, shift, false);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList({"CICA/Windows: 2/4", "SimTel/Win3: 2/4"}));
    // An empty history means that the status text waits for the Yes; it is not shown and then
    // taken back.
    QVERIFY(m.scripted.statusHistory.isEmpty());
    QVERIFY(m.window.events.isEmpty());
}

void MenuCleanTest::shiftCleanEmptiesBothTablesAndKeepsSources()
{
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    // Gives CICA import facts, so the comparison of bytes below also proves that emptying the
    // tables keeps them.
    QVERIFY(m.stamp("CICA/Windows", "00:10:00", QDate(1996, 1, 2)));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3", "Garbo/Windows"}));
    const QByteArray sourceBefore = readAll(m.sourcePath());
    m.commands.cleanReleased(true);
    expectCleanQuestion(m, true, true);
    // The reminder belongs to the Shift variant; a plain Clean ends without it.
    m.scripted.dialogs.expectInformation("Reminder!", reminder);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList());
    QCOMPARE(readAll(m.sourcePath()), sourceBefore);
    // SimTel, the second source, is still the chosen one.
    QCOMPARE(m.selectedValues(), QStringList({"No", "Yes", "No"}));
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", ""}));
    QVERIFY(!m.scripted.waitCursor.active());
    // The window gets a single "show" and no hiding before it.
    QCOMPARE(m.window.events, QStringList({"show"}));
}

// The two variants fail with different words. Plain reports the Delete query under "Error", while
// Shift reports a file it cannot open under "Error!".
void MenuCleanTest::cleanReportsTablesThatFail_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QString>("broken"); // "ctgry" or "files"
    QTest::addColumn<QString>("how");    // "missing" or "garbage"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain, CTGRY.DB missing") << false << "ctgry" << "missing" << "Error" << categoryFailed;
    QTest::newRow("plain, FILES.DB not a database")
        << false << "files" << "garbage" << "Error" << filesFailed;
    QTest::newRow("Shift, CTGRY.DB missing") << true << "ctgry" << "missing" << "Error!"
                                             << "Unable to open file :cica:ctgry.db";
    QTest::newRow("Shift, FILES.DB not a database") << true << "files" << "garbage" << "Error!"
                                                    << "Unable to open file :cica:files.db";
}

void MenuCleanTest::cleanReportsTablesThatFail()
{
    QFETCH(bool, shift);
    QFETCH(QString, broken);
    QFETCH(QString, how);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"CICA/Windows", "SimTel/Win3"}));
    const QString brokenPath = broken == "ctgry" ? m.categoryPath() : m.filesPath();
    // Any SQLite database starts with a fixed header, which a run of one letter lacks, so the file
    // is refused as a database.
    const QByteArray garbage = QByteArray(2048, 'G');
    QVERIFY(QFile::remove(brokenPath));
    if (how == "garbage")
        QVERIFY(writeFile(brokenPath, garbage));

    StateAtBox watched(m.scripted.dialogs, m.scripted.waitCursor, m.scripted.status);
    // The commands are built anew on a Runtime whose boxes pass through watched. Pointer and
    // status line are still those of m, so their history can be read there.
    Runtime rt{watched, m.scripted.sound, m.scripted.launcher, m.scripted.clock, m.scripted.status,
               m.scripted.waitCursor};
    MenuCommands commands(rt, m.config, m.forms, m.window);
    commands.open();
    commands.cleanReleased(shift);
    expectCleanQuestion(m, shift, true);
    m.scripted.dialogs.expectStop(title, text);
    // Shift still ends with the reminder, even though one of the tables could not be emptied.
    if (shift)
        m.scripted.dialogs.expectInformation("Reminder!", reminder);
    commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    // Every box, the failure's too, comes with the arrow pointer and no status text.
    QCOMPARE(watched.states, QStringList(shift ? 3 : 2, "arrow|"));

    // The broken table is left as it was; the other one was still cleaned.
    if (how == "garbage")
        QCOMPARE(readAll(brokenPath), garbage);
    else
        QVERIFY(!QFile::exists(brokenPath));
    Catalogue cat(m.aliases());
    // Only the table that was not broken can be opened and counted, so rowCounts(), which covers
    // both, is not used here.
    const Table intact = broken == "ctgry" ? Table::Files : Table::Category;
    QVERIFY(cat.open(intact));
    Statement count = cat.database().prepare(broken == "ctgry"
                                                 ? "SELECT \"Source Name\" FROM files.FILES"
                                                 : "SELECT \"Source Name\" FROM ctgry.CTGRY");
    QStringList left;
    while (count.step() == SQLITE_ROW)
        left << count.text(0);
    // A source has several rows in a table, so its name comes back more than once; one of each is
    // enough here.
    left.removeDuplicates();
    // Plain removed SimTel's rows and left CICA's; Shift left none.
    QCOMPARE(left, shift ? QStringList() : QStringList({"CICA/Windows"}));
    QCOMPARE(m.scripted.statusHistory, QStringList({"Working...Please wait...", ""}));
    QVERIFY(!m.scripted.waitCursor.active());
}

void MenuCleanTest::cleanReportsALockedTable()
{
    // Another Tarnwick holds FILES.DB for itself: the box comes, and after it the menu works on.
    Menu m;
    QVERIFY(m.open(Fixture::three()));
    QVERIFY(m.fillRows({"SimTel/Win3"}));
    Database other;
    QVERIFY(other.open(m.filesPath(), SQLITE_OPEN_READWRITE));
    // The exclusive transaction on a second connection keeps the menu from deleting in this file.
    // The category table is a file of its own and stays free.
    QVERIFY(other.exec("BEGIN EXCLUSIVE"));
    expectCleanQuestion(m, false, true);
    m.scripted.dialogs.expectStop("Error", filesFailed);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    // The lock has to go before the rows can be counted and the second Clean can succeed.
    QVERIFY(other.exec("ROLLBACK"));
    other.close();
    // The category rows are gone and the 4 file rows remain: a failure in one table does not bring
    // back what was deleted in the other.
    QCOMPARE(m.rowCounts(), QStringList({"SimTel/Win3: 0/4"}));

    // The same source is still chosen, and a repeat clears the file rows although no category row
    // is left.
    expectCleanQuestion(m, false, true);
    m.commands.cleanPreviousVersion();
    m.scripted.dialogs.verifyDone();
    QCOMPARE(m.rowCounts(), QStringList());
}

QTEST_MAIN(MenuCleanTest)
#include "tst_menu_clean.moc"
