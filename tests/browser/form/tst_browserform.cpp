#include "BrowserFixture.h"
#include "tests/catalogue/OddFiles.h"

#include "browser/BrowserForm.h"
#include "browser/ButtonIcons.h"
#include "browser/FileListModel.h"
#include "browser/ReportCommand.h"
#include "browser/SearchPrompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
const QString cicaDescription = QStringLiteral("CICA Windows Internet Site");
const QString simtelDescription = QStringLiteral("SimTel Windows Archive");
const QString garboDescription = QStringLiteral("Garbo Windows Collection");
const QString utilPath = QStringLiteral("/ftp/pub/win3/util");
const QString noItems = QStringLiteral("There are no Items in the List.  Import some data!");
const QString noSource = QStringLiteral(
    "No Source is described in the INI file. OR the tarnset.ini file does not exist.  You MUST "
    "run this program from the menu!");

class ScriptedPrompts final : public SearchPrompts {
public:
    std::optional<FileColumn> chooseColumn(QWidget *, const QPoint &) override
    {
        ++menus;
        return column;
    }
    std::optional<QString> askValue(QWidget *, const QString &title) override
    {
        asked << title;
        return value;
    }
    std::optional<FileColumn> column;
    std::optional<QString> value;
    int menus = 0;
    QStringList asked;
};

// The report requests the form hands on, instead of running a report.
struct RecordedReports {
    QList<ReportRequest> requests;
    BrowserForm::ReportRunner runner()
    {
        return [this](const ReportRequest &request, QWidget *) { requests << request; };
    }
};
} // namespace

class BrowserFormTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOnTheSourceOfTheSettings();
    void noSourceInTheSettings_data();
    void noSourceInTheSettings();
    void unknownDescriptionShowsTheSourceTheCursorStandsOn();
    void switchingSourcesRefillsTheListAndRetitles();
    void sourceWithoutCategories_data();
    void sourceWithoutCategories();
    void sourceWithOneCategory();
    void clickShowsTheCategoryOnItsLastRow_data();
    void clickShowsTheCategoryOnItsLastRow();
    void keyboardHighlightDoesNotChangeTheShownCategory();
    void newFilesAreBlue();
    void screenLayout();
    void buttonsCanBeFound_data();
    void buttonsCanBeFound();
    void helpLine_data();
    void helpLine();
    void seenCellLeavesTheHelpLine();

    void previousNewWalksBackAndStops();
    void downloadListLinesAppendAcrossOpenings();
    void downloadListOfACategoryWithoutFiles();
    void ftpGetsOneArgument_data();
    void ftpGetsOneArgument();
    void ftpWithoutAFileDoesNothing();
    void ftpFailedBox();
    void searchMenuEntries();
    void realPromptsAskThroughMenuAndDialog_data();
    void realPromptsAskThroughMenuAndDialog();
    void searchLocatesAndCtrlAFindsTheNext();
    void searchDismissed_data();
    void searchDismissed();
    void searchWithoutMatchBeeps();
    void reportFlags_data();
    void reportFlags();
    void reportFromTheKeyboard_data();
    void reportFromTheKeyboard();
    void reportUsesTheHighlightedCategory();
    void realReportWithoutNewFiles();
    void realReportPrintVariantWithoutPrinter();
    void oddNamesTravelUnchanged();
    void okReturnsOkAndClosesEverything();
    void clickedCategoryGoneBeeps();
    void damagedTables_data();
    void damagedTables();
    void downloadListThatIsNoFile_data();
    void downloadListThatIsNoFile();
    void controlCharactersStayInsideTheirLogLine_data();
    void controlCharactersStayInsideTheirLogLine();
    void ftpRefusesControlCharacters_data();
    void ftpRefusesControlCharacters();

private:
    void standardCatalogue();
    std::unique_ptr<BrowserForm> openForm(const QString &description = cicaDescription,
                                          const QString &name = QStringLiteral("CICA/Windows"));
    static void clickCategory(BrowserForm &form, const QString &name);
    static void hover(QWidget *widget, QPoint position = {});
    template<class T>
    static T *child(BrowserForm &form, const char *name)
    {
        T *widget = form.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    static int currentRow(BrowserForm &form)
    {
        return child<QTableView>(form, "FILES")->currentIndex().row();
    }

    std::unique_ptr<BrowserFixture> fx_;
};

void BrowserFormTest::init()
{
    fx_ = std::make_unique<BrowserFixture>();
    QVERIFY(fx_->create_ok);
}

void BrowserFormTest::cleanup()
{
    fx_->scripted.dialogs.verifyDone();
    fx_.reset();
}

void BrowserFormTest::standardCatalogue()
{
    fx_->addSource("CICA/Windows", cicaDescription, "ftp.cica.indiana.edu");
    fx_->addSource("SimTel/Win3", simtelDescription, "oak.oakland.edu");
    fx_->addSource("Garbo/Windows", garboDescription, "garbo.uwasa.fi");
    fx_->addCategory("CICA/Windows", "Utilities", utilPath, "12/01/95 21:40",
                     {{"1995-01-01", "a.zip", "Archiver A", false},
                      {"1995-02-01", "b.zip", "Better B", true},
                      {"1995-03-01", "c.zip", "Copy C", false},
                      {"1995-04-01", "d.zip", "Disk D", true},
                      {"1995-05-01", "e.zip", "Editor E", false}});
    fx_->addCategory("CICA/Windows", "Games", "/ftp/pub/win3/games", "11/30/95 08:15",
                     {{"1995-10-15", "cards.zip", "", false},
                      {"1995-11-30", "chess4.zip", "Chess with a 3D board", false}});
    fx_->addCategory("CICA/Windows", "Microsoft Access Files", "/ftp/pub/win3/access", "10/01/95 10:00",
                     {{"1995-09-01", "acc.zip", "Access add-in", true}});
    fx_->addCategory("CICA/Windows", "MicroSoft Word for Windows (WfW) Files",
                     "/ftp/pub/win3/winword", "09/01/95 09:00");
    fx_->addCategory("SimTel/Win3", "Only One", "/pub/simtel/win3", "01/02/96 03:04",
                     {{"1996-01-01", "one.zip", "First", true}, {"1996-01-02", "two.zip", "Second", false}});
}

std::unique_ptr<BrowserForm> BrowserFormTest::openForm(const QString &description, const QString &name)
{
    if (!description.isNull())
        fx_->writeView(name, description);
    auto form = std::make_unique<BrowserForm>(fx_->runtime, fx_->config);
    form->setWindowTitle(description);
    return form;
}

void BrowserFormTest::clickCategory(BrowserForm &form, const QString &name)
{
    auto *list = child<QListWidget>(form, "Category_List");
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY(items.size() == 1);
    list->scrollToItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

void BrowserFormTest::hover(QWidget *widget, QPoint position)
{
    // In from outside the window, then onto the widget, as a pointer moves.
    QWidget *window = widget->window();
    QTest::mouseMove(window, QPoint(window->width() - 1, window->height() - 1));
    QTest::mouseMove(window, QPoint(0, 0));
    QTest::mouseMove(widget, position.isNull() ? widget->rect().center() : position);
}

void BrowserFormTest::opensOnTheSourceOfTheSettings()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    QCOMPARE(form->windowTitle(), cicaDescription);

    auto *source = child<QComboBox>(*form, "theSourceDescription");
    QStringList descriptions;
    for (int i = 0; i < source->count(); ++i)
        descriptions << source->itemText(i);
    QCOMPARE(descriptions, (QStringList{cicaDescription, simtelDescription, garboDescription}));
    QCOMPARE(source->currentText(), cicaDescription);

    auto *list = child<QListWidget>(*form, "Category_List");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // Key order: upper case before lower case.
    QCOMPARE(names, (QStringList{"Games", "MicroSoft Word for Windows (WfW) Files",
                                 "Microsoft Access Files", "Utilities"}));
    QCOMPARE(list->currentRow(), 0);

    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
    QCOMPARE(child<QLineEdit>(*form, "Date_Time_Modified")->text(), QStringLiteral("11/30/95 08:15"));
    auto *files = child<QTableView>(*form, "FILES");
    QCOMPARE(files->model()->rowCount(), 2);
    QCOMPARE(currentRow(*form), 1);
    QCOMPARE(files->model()->index(1, 0).data().toString(), QStringLiteral("chess4.zip"));
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), QString());
    QCOMPARE(fx_->scripted.status.text(), cicaDescription);
    QCOMPARE(child<QStatusBar>(*form, "statusLine")->currentMessage(), cicaDescription);
    QVERIFY(fx_->scripted.sound.events().isEmpty());
    QVERIFY(fx_->scripted.dialogs.shown().isEmpty());
}

void BrowserFormTest::noSourceInTheSettings_data()
{
    QTest::addColumn<QString>("settings");
    QTest::newRow("no settings file") << "none";
    QTest::newRow("only the Import section") << "import";
    QTest::newRow("blank description") << "blank";
}

void BrowserFormTest::noSourceInTheSettings()
{
    QFETCH(QString, settings);
    standardCatalogue();
    const QString file = fx_->config.aliases.settingsFile();
    if (settings == QLatin1String("import"))
        QVERIFY(writeImportINI(file, "Import", "True", "CICA/Windows", "250", cicaDescription));
    if (settings == QLatin1String("blank"))
        QVERIFY(fx_->writeView("CICA/Windows", ""));
    auto form = openForm(QString());
    form->show();
    fx_->scripted.dialogs.expectStop("Error", noSource);
    QVERIFY(!form->openBrowser());
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(fx_->scripted.dialogs.shown().size(), 1); // no "Warning" box before it
    QVERIFY(fx_->scripted.sound.events().isEmpty());
}

void BrowserFormTest::unknownDescriptionShowsTheSourceTheCursorStandsOn()
{
    standardCatalogue();
    auto form = openForm(QStringLiteral("A Source Nobody Has"));
    QVERIFY(form->openBrowser());
    QCOMPARE(child<QComboBox>(*form, "theSourceDescription")->currentText(), cicaDescription);
    QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 4);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
}

void BrowserFormTest::switchingSourcesRefillsTheListAndRetitles()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    auto *source = child<QComboBox>(*form, "theSourceDescription");
    source->setCurrentIndex(1); // the user picks the second description
    auto *list = child<QListWidget>(*form, "Category_List");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Only One"));
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/pub/simtel/win3"));
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 2);
    QCOMPARE(currentRow(*form), 1);
    // The title names the source shown, so the window says what it shows.
    QCOMPARE(form->windowTitle(), simtelDescription);
    QCOMPARE(fx_->scripted.status.text(), simtelDescription);

    source->setCurrentIndex(0);
    QCOMPARE(list->count(), 4);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
    QCOMPARE(form->windowTitle(), cicaDescription);

    // A source without categories is shown too, so its title comes with it.
    fx_->scripted.dialogs.expectStop("Error", noItems);
    source->setCurrentIndex(2);
    QCOMPARE(form->windowTitle(), garboDescription);
}

void BrowserFormTest::sourceWithoutCategories_data()
{
    QTest::addColumn<bool>("atOpening");
    QTest::newRow("at opening") << true;
    QTest::newRow("after a switch") << false;
}

void BrowserFormTest::sourceWithoutCategories()
{
    QFETCH(bool, atOpening);
    standardCatalogue();
    auto form = openForm(atOpening ? garboDescription : cicaDescription,
                         atOpening ? "Garbo/Windows" : "CICA/Windows");
    if (atOpening)
        fx_->scripted.dialogs.expectStop("Error", noItems);
    QVERIFY(form->openBrowser());
    const QString pathBefore = child<QLineEdit>(*form, "Path_Name")->text();
    const int rowsBefore = child<QTableView>(*form, "FILES")->model()->rowCount();
    if (!atOpening) {
        fx_->scripted.dialogs.expectStop("Error", noItems);
        child<QComboBox>(*form, "theSourceDescription")->setCurrentIndex(2);
        QCOMPARE(pathBefore, QStringLiteral("/ftp/pub/win3/games"));
    } else {
        QCOMPARE(pathBefore, QString());
    }
    QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 0);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), pathBefore);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), rowsBefore);
    QCOMPARE(fx_->scripted.dialogs.shown().size(), 1);
}

void BrowserFormTest::sourceWithOneCategory()
{
    standardCatalogue();
    auto form = openForm(simtelDescription, "SimTel/Win3");
    QVERIFY(form->openBrowser());
    QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 1);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 2);
    QVERIFY(fx_->scripted.dialogs.shown().isEmpty());
}

void BrowserFormTest::clickShowsTheCategoryOnItsLastRow_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("modified");
    QTest::addColumn<int>("rows");
    QTest::newRow("five files") << "Utilities" << utilPath << "12/01/95 21:40" << 5;
    QTest::newRow("one file") << "Microsoft Access Files" << "/ftp/pub/win3/access" << "10/01/95 10:00" << 1;
    QTest::newRow("no files") << "MicroSoft Word for Windows (WfW) Files" << "/ftp/pub/win3/winword"
                              << "09/01/95 09:00" << 0;
}

void BrowserFormTest::clickShowsTheCategoryOnItsLastRow()
{
    QFETCH(QString, category);
    QFETCH(QString, path);
    QFETCH(QString, modified);
    QFETCH(int, rows);
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    clickCategory(*form, category);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), path);
    QCOMPARE(child<QLineEdit>(*form, "Date_Time_Modified")->text(), modified);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), rows);
    QCOMPARE(currentRow(*form), rows - 1);
    // The same click again: still the last row, after the user moved up.
    if (rows > 1) {
        child<QTableView>(*form, "FILES")->setCurrentIndex(child<QTableView>(*form, "FILES")->model()->index(0, 0));
        clickCategory(*form, category);
        QCOMPARE(currentRow(*form), rows - 1);
    }
    QVERIFY(fx_->scripted.sound.events().isEmpty());
}

void BrowserFormTest::keyboardHighlightDoesNotChangeTheShownCategory()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *list = child<QListWidget>(*form, "Category_List");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Utilities"));
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 2);
}

void BrowserFormTest::newFilesAreBlue()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    clickCategory(*form, "Utilities");
    const QAbstractItemModel *model = child<QTableView>(*form, "FILES")->model();
    const QList<bool> expectedNew{false, true, false, true, false};
    for (int row = 0; row < 5; ++row) {
        const QVariant blue = expectedNew[row] ? QVariant(QColor(0, 0, 255)) : QVariant();
        QCOMPARE(model->index(row, FileListModel::DescriptionColumn).data(Qt::ForegroundRole), blue);
        QCOMPARE(model->index(row, FileListModel::SeenColumn).data(Qt::ForegroundRole), blue);
        QCOMPARE(model->index(row, FileListModel::FileNameColumn).data(Qt::ForegroundRole), QVariant());
    }
}

void BrowserFormTest::screenLayout()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const double dpi = form->logicalDpiX();
    const auto inches = [&](int pixels) { return pixels / dpi; };
    QVERIFY(qAbs(inches(form->width()) - 6.3) < 0.2);
    QVERIFY(qAbs(form->height() / double(form->logicalDpiY()) - 4.0) < 0.3);
    auto *files = child<QTableView>(*form, "FILES");
    QCOMPARE(files->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File Name"));
    // At least as wide as given; wider where the texts need it.
    QVERIFY(inches(files->columnWidth(0)) > 1.11 - 0.02);
    QVERIFY(inches(files->columnWidth(1)) > 0.71 - 0.02);
    QVERIFY(inches(files->columnWidth(3)) > 1.22 - 0.02);
    // The last column begins at the right edge of the visible frame.
    QCOMPARE(files->columnViewportPosition(3), files->viewport()->width());
    QVERIFY(qAbs(inches(child<QComboBox>(*form, "theSourceDescription")->width()) - 3.5) < 0.05);

    // The six buttons stand in one row, right of the source field, in order.
    int left = child<QComboBox>(*form, "theSourceDescription")->geometry().right();
    const int top = child<QToolButton>(*form, "Search")->y();
    for (const char *name : {"Search", "previousNew", "log", "log1", "reportButton", "OK"}) {
        auto *button = child<QToolButton>(*form, name);
        QVERIFY2(button->x() > left, name);
        QCOMPARE(button->y(), top);
        QVERIFY(button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly);
        left = button->geometry().right();
    }
    auto *caption = form->findChild<QLabel *>("categoryCaption");
    QVERIFY(caption);
    QCOMPARE(caption->text(), QStringLiteral("Category: \nSelect from this list.  Click on item to display file list."));
    QVERIFY(caption->x() < child<QListWidget>(*form, "Category_List")->x());
}

void BrowserFormTest::buttonsCanBeFound_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Search") << "Search" << "Search" << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("previousNew") << "previousNew" << "Previous new" << QKeySequence(Qt::CTRL | Qt::Key_P);
    QTest::newRow("log") << "log" << "Add to download list" << QKeySequence(Qt::CTRL | Qt::Key_D);
    QTest::newRow("log1") << "log1" << "FTP" << QKeySequence(Qt::CTRL | Qt::Key_T);
    QTest::newRow("reportButton") << "reportButton" << "Report" << QKeySequence();
    QTest::newRow("OK") << "OK" << "Close" << QKeySequence(Qt::CTRL | Qt::Key_W);
}

void BrowserFormTest::buttonsCanBeFound()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(QKeySequence, keys);
    standardCatalogue();
    auto form = openForm();
    auto *button = form->findChild<QToolButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), accessibleName);
    QVERIFY(!button->toolTip().isEmpty());
    QVERIFY(!button->icon().isNull());
    QCOMPARE(button->iconSize(), QSize(icons::size, icons::size));
    QCOMPARE(button->shortcut(), keys);
    QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
}

void BrowserFormTest::helpLine_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::newRow("bottom band")
        << "bottomBand"
        << "Look here for a description of each field or button.\nTo display text, move mouse cursor over the field or button.";
    QTest::newRow("source field") << "theSourceDescription" << "Select the Source for which to display data.";
    QTest::newRow("category list") << "Category_List" << "Click on one of the Categories to display its member files.";
    QTest::newRow("file name cell") << "File_Name" << "File Name on the host.";
    QTest::newRow("date cell") << "Date" << "The date the file was last updated on the host.";
    QTest::newRow("description cell") << "Description" << "A very brief description of the program.";
    QTest::newRow("Search") << "Search" << "Display a menu of items to search for.";
    QTest::newRow("previousNew")
        << "previousNew"
        << "Show the previous NEW software choice.\nSome software may display as new due to updated versions being posted.";
    QTest::newRow("log") << "log" << "Add the currently selected software to the download list.";
    QTest::newRow("log1") << "log1"
                          << "Use WS_FTP to recieve file via FTP.  A file MUST be selected before this will work.  WS_FTP must be in your DOS path!";
    QTest::newRow("reportButton")
        << "reportButton"
        << "Click to view report on updated software.  Ctrl+Click to print.\nShift+Click shows all software within category.  Ctrl+Shift+Click to print.";
    QTest::newRow("OK") << "OK" << "Click here to close this form.";
}

void BrowserFormTest::helpLine()
{
    QFETCH(QString, object);
    QFETCH(QString, text);
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *files = child<QTableView>(*form, "FILES");
    const QMap<QString, int> cellColumns{{"File_Name", 0}, {"Date", 1}, {"Description", 2}};
    if (cellColumns.contains(object))
        hover(files->viewport(), files->visualRect(files->model()->index(0, cellColumns[object])).center());
    else
        hover(form->findChild<QWidget *>(object));
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), text);
}

void BrowserFormTest::seenCellLeavesTheHelpLine()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *files = child<QTableView>(*form, "FILES");
    files->scrollTo(files->model()->index(0, FileListModel::SeenColumn));
    const QRect description = files->visualRect(files->model()->index(0, FileListModel::DescriptionColumn));
    const QRect seen = files->visualRect(files->model()->index(0, FileListModel::SeenColumn));
    QVERIFY(files->viewport()->rect().intersects(seen));
    hover(files->viewport(), description.center());
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), QStringLiteral("A very brief description of the program."));
    QTest::mouseMove(files->viewport(), seen.center());
    QTest::mouseMove(files->viewport(), seen.center() + QPoint(1, 0));
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), QStringLiteral("A very brief description of the program."));
}

void BrowserFormTest::previousNewWalksBackAndStops()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    clickCategory(*form, "Utilities");
    QCOMPARE(currentRow(*form), 4);
    auto *previousNew = child<QToolButton>(*form, "previousNew");
    QTest::mouseClick(previousNew, Qt::LeftButton);
    QCOMPARE(currentRow(*form), 3);
    QTest::mouseClick(previousNew, Qt::LeftButton);
    QCOMPARE(currentRow(*form), 1);
    QTest::mouseClick(previousNew, Qt::LeftButton); // the first new file: nothing happens
    QCOMPARE(currentRow(*form), 1);
    QVERIFY(fx_->scripted.sound.events().isEmpty());
    QVERIFY(fx_->scripted.dialogs.shown().isEmpty());

    clickCategory(*form, "Games"); // no new files at all
    QTest::mouseClick(previousNew, Qt::LeftButton);
    QCOMPARE(currentRow(*form), 1);
    clickCategory(*form, "MicroSoft Word for Windows (WfW) Files"); // no files
    QTest::mouseClick(previousNew, Qt::LeftButton);
    QCOMPARE(currentRow(*form), -1);
}

void BrowserFormTest::downloadListLinesAppendAcrossOpenings()
{
    standardCatalogue();
    {
        auto form = openForm();
        QVERIFY(form->openBrowser());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        clickCategory(*form, "Utilities");
        QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
        auto *files = child<QTableView>(*form, "FILES");
        files->setCurrentIndex(files->model()->index(1, 2));
        QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
        QCOMPARE(fx_->transferLog(), QByteArray("/ftp/pub/win3/util/e.zip  Editor E\r\n"
                                                "/ftp/pub/win3/util/b.zip  Better B\r\n"));
        QTest::mouseClick(child<QToolButton>(*form, "OK"), Qt::LeftButton);
    }
    auto form = openForm();
    QVERIFY(form->openBrowser());
    // Games: its last file, and one whose description is blank.
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    auto *files = child<QTableView>(*form, "FILES");
    files->setCurrentIndex(files->model()->index(0, 0));
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), QByteArray("/ftp/pub/win3/util/e.zip  Editor E\r\n"
                                            "/ftp/pub/win3/util/b.zip  Better B\r\n"
                                            "/ftp/pub/win3/games/chess4.zip  Chess with a 3D board\r\n"
                                            "/ftp/pub/win3/games/cards.zip  \r\n"));
}

void BrowserFormTest::downloadListOfACategoryWithoutFiles()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    clickCategory(*form, "MicroSoft Word for Windows (WfW) Files");
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), QByteArray("/ftp/pub/win3/winword/  \r\n"));
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QVERIFY(fx_->scripted.launcher.launches().isEmpty());
}

void BrowserFormTest::ftpGetsOneArgument_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "ftp.cica.indiana.edu" << "/ftp/pub/win3/util" << "e.zip";
    QTest::newRow("spaces") << "my host" << "/a path/with spaces" << "file name.zip";
    QTest::newRow("quotes") << "h\"o'st" << "/p\"a'th" << "\"quoted\".zip";
    QTest::newRow("shell characters") << "host;rm -rf ~" << "/$(reboot)/`id`|&>" << "a*?.zip && b";
    QTest::newRow("non-ASCII") << "hôte.example" << "/pub/Ärger" << "naïve.zip";
}

void BrowserFormTest::ftpGetsOneArgument()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, name);
    fx_->addSource("S", "The Source", address);
    fx_->addCategory("S", "Category", path, "", {{"1995-01-01", name, "desc", true}});
    auto form = openForm("The Source", "S");
    QVERIFY(form->openBrowser());
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    const auto &launches = fx_->scripted.launcher.launches();
    QCOMPARE(launches.size(), 1);
    QCOMPARE(launches[0].program, QStringLiteral("ws_ftp"));
    QCOMPARE(launches[0].arguments, QStringList{address + ":" + path + "/" + name});
}

void BrowserFormTest::ftpWithoutAFileDoesNothing()
{
    standardCatalogue();
    auto form = openForm(garboDescription, "Garbo/Windows");
    fx_->scripted.dialogs.expectStop("Error", noItems);
    QVERIFY(form->openBrowser());
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QVERIFY(fx_->scripted.launcher.launches().isEmpty());
    // The download list still gets its line: "/" and two blanks.
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), QByteArray("/  \r\n"));
}

void BrowserFormTest::ftpFailedBox()
{
    standardCatalogue();
    fx_->config.ftpProgram = QStringLiteral("my_ftp");
    auto form = openForm();
    QVERIFY(form->openBrowser());
    fx_->scripted.launcher.setResult(false);
    fx_->scripted.dialogs.expectInformation(
        "FTP Failed",
        "Unable to execute FTP command.  Do you have the WS_FTP program installed?  Is it in your DOS search Path?");
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QCOMPARE(fx_->scripted.launcher.launches().size(), 1);
    QCOMPARE(fx_->scripted.launcher.launches()[0].program, QStringLiteral("my_ftp"));
    QCOMPARE(fx_->scripted.launcher.launches()[0].arguments,
             QStringList{"ftp.cica.indiana.edu:/ftp/pub/win3/games/chess4.zip"});
}

void BrowserFormTest::searchMenuEntries()
{
    QWidget parent;
    const std::unique_ptr<QMenu> menu = createSearchMenu(&parent);
    QStringList texts;
    QList<QVariant> data;
    for (const QAction *action : menu->actions()) {
        texts << action->text();
        data << action->data();
    }
    QCOMPARE(texts, (QStringList{"&Description", "D&ate", "&Name", "E&xit"}));
    QCOMPARE(data, (QList<QVariant>{int(FileColumn::Description), int(FileColumn::Date),
                                    int(FileColumn::FileName), QVariant()}));
}

void BrowserFormTest::realPromptsAskThroughMenuAndDialog_data()
{
    QTest::addColumn<int>("accelerator");
    QTest::addColumn<int>("column"); // -1: none
    QTest::newRow("&Description") << int(Qt::Key_D) << int(FileColumn::Description);
    QTest::newRow("D&ate") << int(Qt::Key_A) << int(FileColumn::Date);
    QTest::newRow("&Name") << int(Qt::Key_N) << int(FileColumn::FileName);
    QTest::newRow("E&xit") << int(Qt::Key_X) << -1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << -1;
}

void BrowserFormTest::realPromptsAskThroughMenuAndDialog()
{
    QFETCH(int, accelerator);
    QFETCH(int, column);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QtSearchPrompts prompts;
    // The menu and the dialog run their own loops; the keys come from inside them.
    QTimer::singleShot(0, this, [accelerator] {
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key(accelerator));
    });
    const std::optional<FileColumn> chosen = prompts.chooseColumn(&window, window.mapToGlobal(QPoint(5, 5)));
    QCOMPARE(chosen ? int(*chosen) : -1, column);

    QTimer::singleShot(0, this, [] {
        auto *dialog = qobject_cast<LocateValueDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        QTest::keyClicks(dialog->valueEdit(), QStringLiteral("Ärger 100%"));
        QTest::keyClick(dialog->valueEdit(), Qt::Key_Return);
    });
    QCOMPARE(prompts.askValue(&window, QStringLiteral("File Name")), std::optional<QString>(QStringLiteral("Ärger 100%")));
    QTimer::singleShot(0, this, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!prompts.askValue(&window, QStringLiteral("Date")));
}

void BrowserFormTest::searchLocatesAndCtrlAFindsTheNext()
{
    standardCatalogue();
    fx_->addCategory("CICA/Windows", "Utilities", utilPath, "12/01/95 21:40",
                     {{"1995-06-01", "disk2.zip", "Disk two", false}});
    auto form = openForm();
    QVERIFY(form->openBrowser());
    ScriptedPrompts prompts;
    form->setSearchPrompts(&prompts);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    clickCategory(*form, "Utilities");
    QCOMPARE(currentRow(*form), 5);

    prompts.column = FileColumn::Description;
    prompts.value = QStringLiteral("disk");
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(prompts.menus, 1);
    QCOMPARE(prompts.asked, QStringList{"Description"});
    auto *files = child<QTableView>(*form, "FILES");
    QCOMPARE(files->currentIndex().row(), 3); // the first match from the top: "Disk D"
    QCOMPARE(files->currentIndex().column(), int(FileListModel::DescriptionColumn));
    QCOMPARE(fx_->scripted.status.text(), QStringLiteral("Press Ctrl-A to locate next matching record"));

    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(files->currentIndex().row(), 5); // "Disk two"
    QVERIFY(fx_->scripted.sound.events().isEmpty());
    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier); // none after it
    QCOMPARE(files->currentIndex().row(), 5);
    QCOMPARE(fx_->scripted.sound.events(), QStringList{"beep"});

    // Ctrl-A searches from the record after the current one, wherever it is.
    files->setCurrentIndex(files->model()->index(0, 0));
    QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(files->currentIndex().row(), 3);

    prompts.column = FileColumn::FileName;
    prompts.value = QStringLiteral("C.ZIP");
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier); // the Search button's key
    QTRY_COMPARE(prompts.menus, 2); // a button's key presses it visibly, then clicks
    QCOMPARE(files->currentIndex().row(), 2);
    QCOMPARE(files->currentIndex().column(), int(FileListModel::FileNameColumn));

    prompts.column = FileColumn::Date;
    prompts.value = QStringLiteral("1995-02-01");
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(files->currentIndex().row(), 1);
    QCOMPARE(files->currentIndex().column(), int(FileListModel::DateColumn));
}

void BrowserFormTest::searchDismissed_data()
{
    QTest::addColumn<bool>("chooseColumn");
    QTest::newRow("Exit or no choice in the menu") << false;
    QTest::newRow("locate dialog cancelled") << true;
}

void BrowserFormTest::searchDismissed()
{
    QFETCH(bool, chooseColumn);
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    ScriptedPrompts prompts;
    if (chooseColumn)
        prompts.column = FileColumn::FileName;
    form->setSearchPrompts(&prompts);
    const QString statusBefore = fx_->scripted.status.text();
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(prompts.asked.size(), chooseColumn ? 1 : 0);
    QCOMPARE(currentRow(*form), 1);
    QCOMPARE(fx_->scripted.status.text(), statusBefore);
    QVERIFY(fx_->scripted.sound.events().isEmpty());
}

void BrowserFormTest::searchWithoutMatchBeeps()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    ScriptedPrompts prompts;
    prompts.column = FileColumn::FileName;
    prompts.value = QStringLiteral("zzz");
    form->setSearchPrompts(&prompts);
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(currentRow(*form), 1);
    QCOMPARE(fx_->scripted.sound.events(), QStringList{"beep"});
}

void BrowserFormTest::reportFlags_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<bool>("print");
    QTest::newRow("plain click: new files, shown") << Qt::KeyboardModifiers() << false << false;
    QTest::newRow("Ctrl: new files, printed") << Qt::KeyboardModifiers(Qt::ControlModifier) << false << true;
    QTest::newRow("Shift: all files, shown") << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << false;
    QTest::newRow("Ctrl+Shift: all files, printed")
        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << true << true;
}

void BrowserFormTest::reportFlags()
{
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(bool, allFiles);
    QFETCH(bool, print);
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    RecordedReports reports;
    form->setReportRunner(reports.runner());
    QVERIFY(!form->wasShiftDown() && !form->wasControlDown());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    clickCategory(*form, "Utilities");
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton, keys);
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(reports.requests[0].sourceName, QStringLiteral("CICA/Windows"));
    QCOMPARE(reports.requests[0].categoryName, QStringLiteral("Utilities"));
    QCOMPARE(reports.requests[0].allFiles, allFiles);
    QCOMPARE(reports.requests[0].print, print);
    QCOMPARE(form->wasShiftDown(), allFiles);
    QCOMPARE(form->wasControlDown(), print);

    // The right button, and the left one let go off the button, click nothing
    // and leave the flags as the last click set them.
    auto *button = child<QToolButton>(*form, "reportButton");
    const Qt::KeyboardModifiers others = keys ^ (Qt::ShiftModifier | Qt::ControlModifier);
    QTest::mouseClick(button, Qt::RightButton, others);
    QTest::mousePress(button, Qt::LeftButton, others);
    QTest::mouseRelease(button, Qt::LeftButton, others, QPoint(-4, -4));
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(form->wasShiftDown(), allFiles);
    QCOMPARE(form->wasControlDown(), print);
}

void BrowserFormTest::reportFromTheKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<bool>("print");
    QTest::newRow("Space") << "Space" << false << false;
    QTest::newRow("Ctrl+Space") << "Ctrl+Space" << false << true;
    QTest::newRow("Shift+Space") << "Shift+Space" << true << false;
    QTest::newRow("Ctrl+Shift+Space") << "Ctrl+Shift+Space" << true << true;
    QTest::newRow("Ctrl+R") << "Ctrl+R" << false << false;
    QTest::newRow("Ctrl+Shift+R") << "Ctrl+Shift+R" << true << false;
}

void BrowserFormTest::reportFromTheKeyboard()
{
    QFETCH(QString, how);
    QFETCH(bool, allFiles);
    QFETCH(bool, print);
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    RecordedReports reports;
    form->setReportRunner(reports.runner());
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *button = child<QToolButton>(*form, "reportButton");
    const QKeySequence keys = QKeySequence::fromString(how);
    const Qt::KeyboardModifiers modifiers = keys[0].keyboardModifiers();
    if (keys[0].key() == Qt::Key_Space) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space, modifiers);
    } else {
        QTest::keyClick(form.get(), keys[0].key(), modifiers);
    }
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(reports.requests[0].categoryName, QStringLiteral("Games"));
    QCOMPARE(reports.requests[0].allFiles, allFiles);
    QCOMPARE(reports.requests[0].print, print);
}

void BrowserFormTest::reportUsesTheHighlightedCategory()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    RecordedReports reports;
    form->setReportRunner(reports.runner());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *list = child<QListWidget>(*form, "Category_List");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton);
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(reports.requests[0].categoryName, QStringLiteral("Utilities"));
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
}

void BrowserFormTest::realReportWithoutNewFiles()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Games has no new files: the report command itself says so.
    fx_->scripted.dialogs.expectInformation(
        "No Records Selected", "There are no records in the resulting report; the report won't be run.");
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton);
    QVERIFY(form->isVisible());
    QCOMPARE(fx_->scripted.status.text(), QString());
}

void BrowserFormTest::realReportPrintVariantWithoutPrinter()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    clickCategory(*form, "Utilities");
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton, Qt::ControlModifier);
    QVERIFY(form->isVisible());
    // Offscreen there is no printer: the paper copy is a PDF in :priv:.
    const QStringList pdfs = QDir(fx_->config.aliases.priv()).entryList({"*.pdf"}, QDir::Files);
    QCOMPARE(pdfs.size(), 1);
    QVERIFY2(fx_->scripted.status.text().contains(pdfs[0]), qPrintable(fx_->scripted.status.text()));
}

void BrowserFormTest::oddNamesTravelUnchanged()
{
    const QString source = QStringLiteral("Odd's \"Src\"");
    const QString category = QStringLiteral("50% \"off\" _x_ *.* ..\\.. Ärger");
    const QString path = QStringLiteral("/pub/it's 100%/_*_/../Ärger");
    const QString name = QStringLiteral("a \"b\" 'c' %_*.zip");
    const QString description = QStringLiteral("Naïve tool; rm -rf / & echo $HOME");
    fx_->addSource(source, QStringLiteral("Odd Source ÄÖÜ"), QStringLiteral("odd.example"));
    // A neighbour that a pattern match would confuse with it.
    fx_->addCategory(source, QStringLiteral("50X \"off\" AxA ab.cd ..\\.. Ärger"), "/other", "",
                     {{"1995-01-01", "other.zip", "", true}});
    fx_->addCategory(source, category, path, QStringLiteral("12/31/95 23:59"),
                     {{"1995-01-01", name, description, true}});
    auto form = openForm(QStringLiteral("Odd Source ÄÖÜ"), source);
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    RecordedReports reports;
    form->setReportRunner(reports.runner());
    clickCategory(*form, category);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), path);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 1);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), (path + "/" + name + "  " + description).toUtf8() + "\r\n");
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QCOMPARE(fx_->scripted.launcher.launches().size(), 1);
    QCOMPARE(fx_->scripted.launcher.launches()[0].arguments, QStringList{"odd.example:" + path + "/" + name});
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton);
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(reports.requests[0].sourceName, source);
    QCOMPARE(reports.requests[0].categoryName, category);

    ScriptedPrompts prompts;
    prompts.column = FileColumn::FileName;
    prompts.value = QStringLiteral("A \"B\" 'C' %_");
    form->setSearchPrompts(&prompts);
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(currentRow(*form), 0);
    QVERIFY(fx_->scripted.sound.events().isEmpty());
}

void BrowserFormTest::okReturnsOkAndClosesEverything()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseClick(child<QToolButton>(*form, "OK"), Qt::LeftButton);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QVERIFY(!form->isVisible());
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 0);
}

void BrowserFormTest::clickedCategoryGoneBeeps()
{
    standardCatalogue();
    auto form = openForm();
    QVERIFY(form->openBrowser());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    {
        // Another program empties the source's categories while the list shows them.
        Catalogue catalogue(fx_->config.aliases);
        QVERIFY(catalogue.open(Table::Category));
        QVERIFY(CategoryTable(catalogue).deleteSource("CICA/Windows"));
    }
    clickCategory(*form, "Utilities");
    QCOMPARE(fx_->scripted.sound.events(), QStringList{"beep"});
    // The category cursor stayed on the category shown before.
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
    QCOMPARE(currentRow(*form), 1);
}

void BrowserFormTest::damagedTables_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("missing");
    QTest::newRow("SOURCE.DB not a database") << "SOURCE.DB" << false;
    QTest::newRow("CTGRY.DB not a database") << "CTGRY.DB" << false;
    QTest::newRow("CTGRY.DB missing") << "CTGRY.DB" << true;
    QTest::newRow("FILES.DB not a database") << "FILES.DB" << false;
    QTest::newRow("FILES.DB missing") << "FILES.DB" << true;
}

void BrowserFormTest::damagedTables()
{
    QFETCH(QString, table);
    QFETCH(bool, missing);
    standardCatalogue();
    const QString path = QDir(fx_->config.aliases.cica()).filePath(table);
    QVERIFY(QFile::remove(path));
    if (!missing) {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    auto form = openForm();
    if (table == QLatin1String("SOURCE.DB")) {
        // No source to stand on: no categories either.
        fx_->scripted.dialogs.expectStop("Error", noItems);
        QVERIFY(form->openBrowser());
        QCOMPARE(child<QComboBox>(*form, "theSourceDescription")->count(), 0);
        QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 0);
    } else if (table == QLatin1String("CTGRY.DB")) {
        // The categories cannot be read: a beep, and the list stays empty. A
        // CTGRY.DB that is there is named with what is wrong with it.
        if (missing)
            fx_->scripted.dialogs.expectStop("Error", noItems);
        else
            fx_->scripted.dialogs.expectStop("Error", "Unable to read the categories.  " + path
                                                          + ": the file is not a database.");
        QVERIFY(form->openBrowser());
        QCOMPARE(fx_->scripted.sound.events(), QStringList{"beep"});
        QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 0);
    } else {
        // The box names the file and what is wrong with it.
        fx_->scripted.dialogs.expectStop("Error", "Unable to read the files of this category.  " + path
                                                      + (missing ? ": the file does not exist."
                                                                 : ": the file is not a database."));
        QVERIFY(form->openBrowser());
        QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 0);
        QTest::mouseClick(child<QToolButton>(*form, "previousNew"), Qt::LeftButton);
        QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
        QVERIFY(fx_->scripted.launcher.launches().isEmpty());
    }
    if (!missing)
        QCOMPARE(QFileInfo(path).size(), 4096); // a damaged file is left as it was
}

void BrowserFormTest::downloadListThatIsNoFile_data()
{
    oddfiles::addRows();
}

void BrowserFormTest::downloadListThatIsNoFile()
{
    QFETCH(oddfiles::Kind, kind);
    standardCatalogue();
    const QString log = fx_->config.aliases.transferLogFile();
    QVERIFY(oddfiles::make(kind, log));
    auto form = openForm();
    // Told at once, and the browser goes on; never waited on.
    const QString what = log + " is " + oddfiles::kindText(kind) + ", not a regular file.";
    fx_->scripted.dialogs.expectStop("Error", "Unable to open the download list.\n" + what);
    QVERIFY(form->openBrowser());
    QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 4);
    fx_->scripted.dialogs.expectStop("Error", "Unable to write to the download list " + log + ".\n" + what);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QVERIFY(oddfiles::unchanged(kind, log));
}

void BrowserFormTest::controlCharactersStayInsideTheirLogLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("LF in the name") << "/pub" << QString("a\nb.zip") << "Tool"
                                    << QByteArray("/pub/a\\x0Ab.zip  Tool\r\n");
    QTest::newRow("CR LF in the description") << "/pub" << "c.zip" << QString("one\r\ntwo")
                                              << QByteArray("/pub/c.zip  one\\x0D\\x0Atwo\r\n");
    QTest::newRow("NUL in the path") << QString("/pub/nu") + QChar(0) + "ll" << "d.zip" << "x"
                                     << QByteArray("/pub/nu\\x00ll/d.zip  x\r\n");
    QTest::newRow("line separator, DEL, C1") << "/pub" << QString("e\u2028f\x7F\u0085.zip") << "y"
                                             << QByteArray("/pub/e\\u2028f\\x7F\\x85.zip  y\r\n");
    QTest::newRow("tab kept, backslash as stored") << "/pub" << "g.zip" << QString("a\tb \\x0A")
                                                   << QByteArray("/pub/g.zip  a\tb \\x0A\r\n");
}

void BrowserFormTest::controlCharactersStayInsideTheirLogLine()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QByteArray, line);
    fx_->addSource("S", "The Source", "host");
    fx_->addCategory("S", "Category", path, "", {{"1995-01-01", name, description, true}});
    auto form = openForm("The Source", "S");
    QVERIFY(form->openBrowser());
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 1);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QTest::mouseClick(child<QToolButton>(*form, "log"), Qt::LeftButton);
    QCOMPARE(fx_->transferLog(), line + line);
}

void BrowserFormTest::ftpRefusesControlCharacters_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("NUL in the path")
        << "host" << QString("/ftp/pub/win3/nu") + QChar(0) + "ll" << "a.zip"
        << "The Path Name holds a control character, which a command line cannot carry, so WS_FTP was "
           "not started for\nhost:/ftp/pub/win3/nu\\x00ll/a.zip";
    QTest::newRow("CR LF in the name")
        << "host" << "/pub" << QString("a.zip\r\nDELE b.zip")
        << "The File Name holds a control character, which a command line cannot carry, so WS_FTP was "
           "not started for\nhost:/pub/a.zip\\x0D\\x0ADELE b.zip";
    QTest::newRow("tab in the address")
        << QString("ho\tst") << "/pub" << "a.zip"
        << "The InterNet Address holds a control character, which a command line cannot carry, so "
           "WS_FTP was not started for\nho\\x09st:/pub/a.zip";
}

void BrowserFormTest::ftpRefusesControlCharacters()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, text);
    fx_->addSource("S", "The Source", address);
    fx_->addCategory("S", "Category", path, "", {{"1995-01-01", name, "desc", true}});
    auto form = openForm("The Source", "S");
    QVERIFY(form->openBrowser());
    fx_->scripted.dialogs.expectStop("FTP Refused", text);
    QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
    QVERIFY(fx_->scripted.launcher.launches().isEmpty());
}

QTEST_MAIN(BrowserFormTest)
#include "tst_browserform.moc"
