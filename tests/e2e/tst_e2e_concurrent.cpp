// A second program imports a large index into the same :cica: while this
// one's real menu browses and cleans: no crash, whole tables, and a busy
// table ends in the delete's box or in a delete that happened.
#include "IndexGenerator.h"
#include "MenuDriving.h"
#include "Worker.h"

#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileListQuery.h"
#include "catalogue/files/FileTable.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

using namespace e2e;

namespace {

constexpr qint64 fileLines = 200000;
constexpr int categories = 1000;

// The scripted boxes, except stop boxes that may or may not come: those are
// kept apart and not matched against the script.
class ToleratingDialogs final : public Dialogs {
public:
    ToleratingDialogs(testing::ScriptedDialogs &scripted, QList<testing::Box> mayCome)
        : scripted_(scripted), mayCome_(std::move(mayCome))
    {
    }
    void stop(const QString &title, const QString &text) override
    {
        for (const testing::Box &box : std::as_const(mayCome_))
            if (box.title == title && box.text == text) {
                came << text;
                return;
            }
        scripted_.stop(title, text);
    }
    void information(const QString &title, const QString &text) override { scripted_.information(title, text); }
    bool question(const QString &title, const QString &text) override { return scripted_.question(title, text); }

    QStringList came;

private:
    testing::ScriptedDialogs &scripted_;
    QList<testing::Box> mayCome_;
};

// Rows of one source in one table as stored now; -1 when the table could not be read.
qint64 rowsOf(const Site &site, Table table, const QString &source)
{
    TableFilesCatalogue cat(site.config.aliases);
    if (!cat.open(table))
        return -1;
    Statement count = cat.database().prepare(table == Table::Files
                                                 ? "SELECT count(*) FROM files.FILES WHERE \"Source Name\" = ?1"
                                                 : "SELECT count(*) FROM ctgry.CTGRY WHERE \"Source Name\" = ?1");
    count.bind(1, source);
    return count.step() == SQLITE_ROW ? count.integer(0) : -1;
}

} // namespace

class E2eConcurrentTest : public QObject {
    Q_OBJECT

private slots:
    void importWhileBrowsingAndCleaning();
    void cleanWaitsForAnotherProgramsImport_data();
    void cleanWaitsForAnotherProgramsImport();
};

void E2eConcurrentTest::importWhileBrowsingAndCleaning()
{
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    ToleratingDialogs dialogs(site.scripted.dialogs,
                              {{testing::BoxKind::Stop, QStringLiteral("Error"), categoryDeleteFailed},
                               {testing::BoxKind::Stop, QStringLiteral("Error"), filesDeleteFailed}});
    Runtime rt{dialogs, site.scripted.sound, site.scripted.launcher, site.scripted.clock, site.scripted.status,
               site.scripted.waitCursor};
    ShownMenu shown(rt, site.config);
    MenuForm &menu = shown.menu;
    QVERIFY(shown.exposed());

    // Rows of another source for Clean to take away.
    chooseSource(menu, 2);
    importChosen(site, menu, simtelDescription, false);
    const qint64 simtelCategories = rowsOf(site, Table::Category, simtelName);
    const qint64 simtelFiles = rowsOf(site, Table::Files, simtelName);
    QVERIFY(simtelCategories > 0 && simtelFiles > 0);

    const QString index = site.dir.filePath(QStringLiteral("large.txt"));
    const auto written =
        bench::writeIndex(index, site.dir.filePath(QStringLiteral("large.csv")), cicaName, fileLines, categories);
    QVERIFY2(written, qPrintable(written.error));

    // Round 0 adds the index as CICA, round 1 as Garbo, then they are found
    // again and again until the worker is told to stop.
    Worker importer({QStringLiteral("import"), site.config.aliases.cica(), index, QStringLiteral("40"), cicaName,
                     QStringLiteral("Garbo/Windows")});
    QVERIFY(importer.started());
    QTRY_VERIFY2_WITH_TIMEOUT(rowsOf(site, Table::Files, cicaName) > 0 || !importer.running(),
                              qPrintable(importer.errors()), 20000);
    QVERIFY2(importer.running(), qPrintable(importer.errors()));

    // Browsing while it imports: the committed categories, each with its files.
    chooseSource(menu, 1);
    int listed = 0;
    browse(site, menu, cicaDescription, [&](QWidget *browser) {
        auto *list = child<QListWidget>(browser, "Category_List");
        auto *view = child<QTableView>(browser, "FILES");
        QVERIFY(list && view);
        listed = list->count();
        QVERIFY(listed > 0);
        QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int row : {0, listed / 2, listed - 1}) {
            QListWidgetItem *item = list->item(row);
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            QVERIFY2(!shownFiles(view).isEmpty(), qPrintable(item->text()));
        }
    });
    QVERIFY2(importer.running(), qPrintable(importer.errors()));

    // The browser's queries, again and again while the worker writes: every
    // read answers, and the number of files never goes down.
    {
        TableFilesCatalogue cat(site.config.aliases);
        QVERIFY(cat.open(Table::Category) && cat.open(Table::Files));
        const auto shown = CategoryTable(cat).ofSource(cicaName);
        QVERIFY2(shown && !shown->empty(), qPrintable(cat.lastError()));
        FileListQuery query(cat);
        query.setCategory(cicaName, shown->back().pathName);
        QList<qint64> counts;
        for (int read = 0; read < 10 && importer.running(); ++read) {
            const std::optional<qint64> all = FileTable(cat).count();
            QVERIFY2(all, qPrintable(cat.lastError()));
            if (!counts.isEmpty())
                QVERIFY(*all >= counts.last());
            counts << *all;
            QVERIFY2(query.count(), qPrintable(query.lastError()));
            QVERIFY2(query.rowsAfter(std::nullopt, 0, 50), qPrintable(query.lastError()));
            importer.waitFor(QStringLiteral("stopped"), 20); // paces the reads; it does not stop by itself
        }
        QCOMPARE(counts.size(), 10);
        qInfo("files at the first read %lld, at the last %lld", counts.first(), counts.last());
    }

    // Clean of the other source while the import holds the write lock nearly
    // all the time: each delete happens, or gives up with its box.
    chooseSource(menu, 2);
    site.scripted.dialogs.expectQuestion(cleanTitle(simtelDescription), cleanQuestion(simtelDescription), true);
    QVERIFY2(importer.running(), qPrintable(importer.errors()));
    click(&menu, "Clean_Button");
    const bool runningAfterClean = importer.running();
    site.scripted.dialogs.verifyDone();
    qInfo() << "boxes of the Clean:" << dialogs.came;
    QCOMPARE(rowsOf(site, Table::Category, simtelName),
             dialogs.came.contains(categoryDeleteFailed) ? simtelCategories : 0);
    QCOMPARE(rowsOf(site, Table::Files, simtelName), dialogs.came.contains(filesDeleteFailed) ? simtelFiles : 0);
    QVERIFY(menu.isVisible());
    QVERIFY2(runningAfterClean, qPrintable(importer.errors()));

    // The first round is whole before the worker stops; it ends normally.
    QVERIFY2(importer.waitFor(QStringLiteral("round 0 CICA/Windows done"), 40000),
             qPrintable(importer.output() + importer.errors()));
    QVERIFY2(importer.stop(30000), qPrintable(importer.output() + importer.errors()));
    QVERIFY(importer.output().contains(QStringLiteral("stopped")));
    qInfo() << "the worker said" << importer.output().trimmed().split(QLatin1Char('\n'));

    for (Table t : {Table::Source, Table::Category, Table::Files})
        QCOMPARE(site.integrity(t), QStringLiteral("ok"));
    // Not a row of the first round is lost, and nothing the test did changed them.
    QCOMPARE(rowsOf(site, Table::Files, cicaName), fileLines);
    QVERIFY(rowsOf(site, Table::Category, cicaName) >= listed);
    if (importer.output().contains(QStringLiteral("round 1 Garbo/Windows done")))
        QCOMPARE(rowsOf(site, Table::Files, QStringLiteral("Garbo/Windows")), fileLines);
}

void E2eConcurrentTest::cleanWaitsForAnotherProgramsImport_data()
{
    QTest::addColumn<bool>("shift");
    QTest::newRow("Clean") << false;
    QTest::newRow("Shift+Clean") << true;
}

// Another user's import of CICA into the same :cica:, and a Clean here: the
// Clean is refused at once with a box naming the importer, the import ends
// with every row, and once it has let go the Clean runs.
void E2eConcurrentTest::cleanWaitsForAnotherProgramsImport()
{
    QFETCH(bool, shift);
    Site site;
    QVERIFY2(site.delivered, qPrintable(site.deliveryError));
    ShownMenu shown(site.rt, site.config);
    MenuForm &menu = shown.menu;
    QVERIFY(shown.exposed());
    chooseSource(menu, 1);

    constexpr qint64 lines = 50000;
    constexpr int groups = 200;
    const QString index = site.dir.filePath(QStringLiteral("large.txt"));
    const auto written = bench::writeIndex(index, site.dir.filePath(QStringLiteral("large.csv")), cicaName, lines, groups);
    QVERIFY2(written, qPrintable(written.error));
    Worker importer({QStringLiteral("lockedimport"), site.config.aliases.cica(), index, cicaName});
    QVERIFY(importer.started());
    QVERIFY2(importer.waitFor(QStringLiteral("locked"), 20000), qPrintable(importer.errors()));

    const QString who = QStringLiteral("user %1 on %2, process %3")
                            .arg(QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name),
                                 QSysInfo::machineHostName())
                            .arg(importer.processId());
    site.scripted.dialogs.expectStop(
        QStringLiteral("Catalogue In Use"),
        QStringLiteral("An import of CICA/Windows is running on the catalogue in '%1' (%2). Nothing is cleaned "
                       "while it runs: wait until it has ended, then clean again.")
            .arg(site.config.aliases.cica(), who));
    click(&menu, "Clean_Button", shift ? Qt::ShiftModifier : Qt::NoModifier);
    site.scripted.dialogs.verifyDone();
    QVERIFY(menu.isVisible());

    // Nothing was taken from under the import: it ends whole.
    QVERIFY2(importer.waitFor(QStringLiteral("imported"), 120000),
             qPrintable(importer.output() + importer.errors()));
    QCOMPARE(rowsOf(site, Table::Files, cicaName), lines);
    QCOMPARE(rowsOf(site, Table::Category, cicaName), qint64(groups));
    QVERIFY2(importer.stop(30000), qPrintable(importer.output() + importer.errors()));

    // The importer has let go: the Clean runs.
    if (shift) {
        site.scripted.dialogs.expectQuestion(cleanAllTitle, cleanAllQuestion, true);
        site.scripted.dialogs.expectInformation(reminderTitle, reminder);
    } else {
        site.scripted.dialogs.expectQuestion(cleanTitle(cicaDescription), cleanQuestion(cicaDescription), true);
    }
    click(&menu, "Clean_Button", shift ? Qt::ShiftModifier : Qt::NoModifier);
    site.scripted.dialogs.verifyDone();
    QCOMPARE(rowsOf(site, Table::Files, cicaName), 0);
    QCOMPARE(rowsOf(site, Table::Category, cicaName), 0);
    for (Table t : {Table::Category, Table::Files})
        QCOMPARE(site.integrity(t), QStringLiteral("ok"));
}

QTEST_MAIN(E2eConcurrentTest)
#include "tst_e2e_concurrent.moc"
