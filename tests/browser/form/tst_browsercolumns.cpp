#include "browser/BrowserForm.h"
#include "browser/FileListModel.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/CatalogueWriter.h"
#include "shared/Configuration.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"
#include "tests/support/Records.h"
#include "tests/support/backends/Backends.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
const QString source = QStringLiteral("CICA/Windows");
const QString path = QStringLiteral("/ftp/pub/win3/util");

// The room a cell's text takes in the styles: the text and a margin each side.
int needed(const QTableView *view, const QString &text)
{
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(text) + 2 * margin;
}
} // namespace

// The browser's file list at its default size, on the table files and on the
// server: each backend reads its dates and names its own way, and the columns
// must still hold every text whole with no sideways scrolling.
class BrowserColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { TARNWICK_REQUIRE_BACKEND(); }
    void columnsHoldEveryText_data();
    void columnsHoldEveryText();
};

void BrowserColumnsTest::columnsHoldEveryText_data()
{
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("short months") << QStringList{"1995-12-28", "1995-09-08", "1995-05-18"} << "pkz204g.exe"
                                  << "PKZIP archiver";
    QTest::newRow("wide months and days") << QStringList{"1998-05-18", "1999-09-28", "1997-11-30", "1996-02-29"}
                                          << "wzip56.zip" << "Windows front end for zip files";
    QTest::newRow("blank date among dated") << QStringList{"", "2001-08-31", "1994-01-01"} << "unzip51.zip"
                                            << "Free unzipper";
    QTest::newRow("full-width name") << QStringList{"1995-05-18"} << "ABCDEFGH.ZIP"
                                     << "A name of the listing's full width";
}

void BrowserColumnsTest::columnsHoldEveryText()
{
    QFETCH(QStringList, dates);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QTemporaryDir dir;
    Configuration config;
    config.aliases = Aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    config.configFile = dir.filePath(QStringLiteral("tarnwick.ini"));
    {
        const auto [store, error] = freshCatalogue(config.aliases, true);
        QVERIFY2(store, qPrintable(error));
        QVERIFY(store->open(Table::Source) && store->open(Table::Category) && store->open(Table::Files));
        const Lookup<SourceRecord> found = store->sourceByName(source);
        QVERIFY(found.isFound());
        QVERIFY(writeViewINI(config.aliases.settingsFile(), QStringLiteral("View"), source,
                             (*found).sourceDescription));
        const std::unique_ptr<CatalogueWriter> writer = store->newWriter();
        QVERIFY(writer->begin());
        QVERIFY(writer->putCategory({source, QStringLiteral("Desktop Utilities"), path, QStringLiteral("12/01/95 21:40")}));
        for (int i = 0; i < dates.size(); ++i)
            QVERIFY(addFile(*writer, fileRecord(source, path, dateFromKey(dates[i]),
                                                i == 0 ? name : QStringLiteral("f%1.zip").arg(i), description)));
        QVERIFY(writer->commit());
    }

    ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    BrowserForm form(runtime, config);
    QVERIFY(form.openBrowser());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *files = form.findChild<QTableView *>(QStringLiteral("FILES"));
    QVERIFY(files);
    const QAbstractItemModel *model = files->model();
    QCOMPARE(model->rowCount(), dates.size());
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column : {int(FileListModel::FileNameColumn), int(FileListModel::DateColumn),
                           int(FileListModel::DescriptionColumn), int(FileListModel::SeenColumn)}) {
            const QString text = model->index(row, column).data().toString();
            QVERIFY2(needed(files, text) <= files->columnWidth(column),
                     qPrintable(QStringLiteral("\"%1\" needs %2 pixels, its column has %3")
                                    .arg(text).arg(needed(files, text)).arg(files->columnWidth(column))));
        }
    }
    // The dates shown are the stored ones, in the short format.
    QStringList shown;
    QStringList stored;
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, FileListModel::DateColumn).data().toString();
    for (const QString &key : dates)
        stored << (key.isEmpty() ? QString() : QLocale::system().toString(dateFromKey(key), QLocale::ShortFormat));
    shown.sort();
    stored.sort();
    QCOMPARE(shown, stored);
    const int seen = FileListModel::SeenColumn;
    QCOMPARE(files->columnViewportPosition(seen) + files->columnWidth(seen), files->viewport()->width());
    QVERIFY(!files->horizontalScrollBar()->isVisible());
    scripted.dialogs.verifyDone();
}

TARNWICK_TEST_ON_EACH_BACKEND(BrowserColumnsTest, QApplication)
#include "tst_browsercolumns.moc"
