// Another Tarnwick holds the write lock on CTGRY.DB and FILES.DB for longer
// than the busy timeout, while this one's real menu and forms work on. The
// timeout is short here: every change below waits all of it out.
#include "MenuDriving.h"
#include "Worker.h"

using namespace e2e;

class E2eHeldTablesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setBusyTimeout(shortBusyTimeoutMs); }
    void cleanupTestCase() { setBusyTimeout(defaultBusyTimeoutMs); }
    void tablesHeldByAnotherProgram();

private:
    static constexpr int shortBusyTimeoutMs = 250;
};

void E2eHeldTablesTest::tablesHeldByAnotherProgram()
{
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    ShownMenu shown(site.rt, site.config);
    MenuForm &menu = shown.menu;
    QVERIFY(shown.exposed());
    chooseSource(menu, 2);
    importChosen(site, menu, simtelDescription, false);
    chooseSource(menu, 1);
    importChosen(site, menu, cicaDescription, false);
    const QStringList before = site.rowCounts();
    QCOMPARE(before.size(), 2);
    const QByteArray sourceBytes = readAll(site.path(Table::Source));

    Worker holder({QStringLiteral("hold"), site.config.aliases.cica()});
    QVERIFY(holder.started());
    QVERIFY2(holder.waitFor(QStringLiteral("holding"), 20000), qPrintable(holder.errors()));

    // Reading is not held up: the browser shows every category's files.
    browse(site, menu, cicaDescription, [&](QWidget *browser) {
        const auto shown = browseEveryCategory(browser);
        QCOMPARE(shown.size(), 6); // the delivered listing's categories
        for (const QList<ShownFile> &files : shown)
            QVERIFY(!files.isEmpty());
    });

    // Clean: its deletes wait out the busy timeout together, and then both get their box.
    site.scripted.statusHistory.clear();
    site.scripted.dialogs.expectQuestion(cleanTitle(cicaDescription), cleanQuestion(cicaDescription), true);
    site.scripted.dialogs.expectStop(QStringLiteral("Error"), categoryDeleteFailed);
    site.scripted.dialogs.expectStop(QStringLiteral("Error"), filesDeleteFailed);
    QElapsedTimer waited;
    waited.start();
    click(&menu, "Clean_Button");
    // They waited for the lock before they failed.
    QVERIFY2(waited.elapsed() >= shortBusyTimeoutMs, qPrintable(QString::number(waited.elapsed())));
    site.scripted.dialogs.verifyDone();
    QCOMPARE(site.rowCounts(), before);
    QCOMPARE(site.scripted.statusHistory, QStringList({"Working...Please wait...", ""}));
    QVERIFY(!site.scripted.waitCursor.active());
    QVERIFY(menu.isVisible());

    // Shift+Clean: the same two boxes, then the reminder.
    site.scripted.dialogs.expectQuestion(cleanAllTitle, cleanAllQuestion, true);
    site.scripted.dialogs.expectStop(QStringLiteral("Error"), categoryDeleteFailed);
    site.scripted.dialogs.expectStop(QStringLiteral("Error"), filesDeleteFailed);
    site.scripted.dialogs.expectInformation(reminderTitle, reminder);
    click(&menu, "Clean_Button", Qt::ShiftModifier);
    site.scripted.dialogs.verifyDone();
    QCOMPARE(site.rowCounts(), before);
    QVERIFY(menu.isVisible());
    QCOMPARE(readAll(site.path(Table::Source)), sourceBytes);

    // Data Import: the import form's first work step cannot begin; its error
    // handler reports why and the import ends as aborted.
    site.scripted.dialogs.expectQuestion(importQuestionTitle, importQuestion(site, menu), true);
    site.scripted.dialogs.expectStop(QStringLiteral("Run-time Error"),
                                     QStringLiteral("top\n\ndatabase is locked\n\nbottom"));
    site.scripted.dialogs.expectStop(QStringLiteral("Import Error"), QStringLiteral("File import failed."));
    site.scripted.dialogs.expectStop(QStringLiteral("Import Aborted"),
                                     QStringLiteral("Warning: You have aborted the file import procedure."));
    click(&menu, "Data_Import_Button");
    site.scripted.dialogs.verifyDone();
    QVERIFY(menu.isVisible());
    QCOMPARE(site.rowCounts(), before);

    QVERIFY2(holder.stop(20000), qPrintable(holder.errors()));
    QVERIFY(holder.output().contains(QStringLiteral("released")));
    for (Table t : {Table::Source, Table::Category, Table::Files})
        QCOMPARE(site.integrity(t), QStringLiteral("ok"));

    // Once the other program lets go, the same menu cleans.
    site.scripted.dialogs.expectQuestion(cleanTitle(cicaDescription), cleanQuestion(cicaDescription), true);
    click(&menu, "Clean_Button");
    site.scripted.dialogs.verifyDone();
    QCOMPARE(site.rowCounts(), QStringList({before.last()}));
}

QTEST_MAIN(E2eHeldTablesTest)
#include "tst_e2e_heldtables.moc"
