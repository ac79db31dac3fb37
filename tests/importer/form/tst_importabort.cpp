// After an import the user stopped, the status line says how many lines
// were read and how many files of the source the catalogue keeps, counted
// on each backend.
#include "catalogue/CatalogueStore.h"
#include "catalogue/CatalogueWriter.h"
#include "importer/ImportDriver.h"
#include "importer/ImportForm.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"
#include "tests/support/backends/Backends.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tarnwick;

// Checks the closing message of a stopped import against the rows the catalogue really holds. The
// data rows choose how the run is stopped and how many files a second source already has; the
// macro at the end of the file runs the class on each backend.
class ImportAbortTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void stoppedRunSaysWhatIsKept_data();
    void stoppedRunSaysWhatIsKept();
};

// Gives the way of stopping and the size of the other source. With 7 foreign files, a message that
// counted the whole FILES table would be 7 too high and fail.
void ImportAbortTest::stoppedRunSaysWhatIsKept_data()
{
    QTest::addColumn<bool>("byClose"); // the window's close rather than Abort
    QTest::addColumn<int>("otherFiles"); // of another source, never counted
    QTest::newRow("Abort") << false << 0;
    QTest::newRow("Abort, another source's files") << false << 7;
    QTest::newRow("window closed") << true << 3;
}

// Fills a catalogue with the other source's files, starts an import far too long to finish, stops
// it, then reopens the catalogue and compares its own count with the number in the status line.
void ImportAbortTest::stoppedRunSaysWhatIsKept()
{
    QFETCH(bool, byClose);
    QFETCH(int, otherFiles);
    QTemporaryDir dir;
    Configuration config;
    config.aliases = Aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    QVERIFY(QDir().mkpath(config.aliases.priv()));
    auto [store, error] = testing::freshCatalogue(config.aliases, true);
    QVERIFY2(store, qPrintable(error));
    QVERIFY(store->open(Table::Category) && store->open(Table::Files));
    {
        // The inner block destroys the writer before the store it came from is reset.
        const std::unique_ptr<CatalogueWriter> writer = store->newWriter();
        QVERIFY(writer->begin());
        QVERIFY(writer->putCategory({QStringLiteral("SimTel/Win3"), QStringLiteral("Other"), QStringLiteral("/o"), {}}));
        for (int i = 0; i < otherFiles; ++i)
            QVERIFY(testing::addFile(*writer, testing::fileRecord(QStringLiteral("SimTel/Win3"), QStringLiteral("/o"),
                                                                  QDate(1995, 1, 1), QStringLiteral("o%1.zip").arg(i))));
        QVERIFY(writer->endStep() && writer->commit());
    }
    // Gives up the test's own handle before the form runs on the same catalogue; openCatalogue
    // takes a new one once the run is over.
    store.reset();
    // Two heading lines and 300000 file rows make 300002 lines, the bound that the check on
    // RECORDSREAD uses below.
    QByteArray index = "** Index of Big Things in ~/ftp/pub/win3/big\n** Last Updated: 12/18/95 10:00\n";
    for (int i = 0; i < 300000; ++i)
        index += "F" + QByteArray::number(i).rightJustified(7, '0') + ".ZIP 951218 Generated file\n";
    QVERIFY(testing::writeFile(config.aliases.cica() + QStringLiteral("/cicaindx.txt"), index));
    QVERIFY(writeImportINI(config.aliases.settingsFile(), QStringLiteral("Import"), QStringLiteral("True"),
                           QStringLiteral("CICA/Windows"), QStringLiteral("250"),
                           QStringLiteral("CICA Windows Internet Site")));

    testing::ScriptedRuntime scripted;
    Runtime rt = scripted.runtime();
    scripted.dialogs.expectStop(QStringLiteral("Import Aborted"),
                                QStringLiteral("Warning: You have aborted the file import procedure."));
    ImportForm form(rt, config);
    form.driver().setTickBudget(0); // one step a tick: the run is stopped part-way
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    // Waits until well past the two heading lines, so that file rows have been read before the
    // stop.
    QTRY_VERIFY_WITH_TIMEOUT(form.driver().state().RECORDSREAD >= 300, 20000);
    // close() must return false: the window refuses to go at once, and the run ends through the
    // finished signal just as after a click on Abort.
    if (byClose)
        QVERIFY(!form.close());
    else
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("AbortButton")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    scripted.dialogs.verifyDone();

    store = openCatalogue(config.aliases);
    QVERIFY(store->open(Table::Files));
    // The same count in two spellings of the table name. The WHERE clause leaves out the
    // SimTel/Win3 files added above.
    const testing::SqlResult kept = testing::querySql(
        *store, QStringLiteral("SELECT count(*) FROM files.FILES WHERE \"Source Name\" = 'CICA/Windows'"),
        QStringLiteral("SELECT count(*) FROM \"FILES\" WHERE \"Source Name\" = 'CICA/Windows'"));
    QVERIFY2(kept.rows && kept.rows->size() == 1, qPrintable(kept.error));
    const qint64 lines = form.driver().state().RECORDSREAD;
    // Fewer lines than the index holds proves that the run was stopped part-way and did not simply
    // reach its end.
    QVERIFY(lines < 300002);
    QVERIFY(kept.rows->front().toLongLong() > 0);
    // %L1 and %L2 group digits by the default locale, so the expected text is built with the same
    // markers instead of fixed numbers; where the run stops differs from one run to the next.
    QCOMPARE(rt.status.text(),
             QStringLiteral("The import stopped after %L1 lines of the index; the catalogue keeps %L2 files of CICA/Windows.")
                 .arg(lines)
                 .arg(kept.rows->front().toLongLong()));
}

TARNWICK_TEST_ON_EACH_BACKEND(ImportAbortTest, QApplication)
#include "tst_importabort.moc"
