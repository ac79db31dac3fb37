// The browser form: the source and category it opens on, what it shows of
// them, its layout and help line, and tables it cannot read.
#include "BrowserFormFixture.h"

#include "browser/ButtonIcons.h"
#include "browser/FileListModel.h"

#include <QScrollBar>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>


using namespace tarnwick;
using namespace tarnwick::testing;

namespace {
// Compared with the box text literally, including the double blank before "You MUST".
const QString noSource = QStringLiteral(
    "No Source is described in the INI file. OR the tarnset.ini file does not exist.  You MUST "
    "run this program from the menu!");
} // namespace

class BrowserFormTest : public BrowserFormTestCase {
    Q_OBJECT

private slots:
    void opensOnTheSourceOfTheSettings();
    void noSourceInTheSettings_data();
    void noSourceInTheSettings();
    void unknownDescriptionShowsTheSourceTheCursorStandsOn();
    void switchingSourcesRefillsTheListAndKeepsTheTitle();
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
    void okReturnsOkAndClosesEverything();
    void clickedCategoryGoneBeeps();
    void damagedTables_data();
    void damagedTables();
};

void BrowserFormTest::opensOnTheSourceOfTheSettings()
{
    auto form = fx_->opened();
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), cicaDescription);

    auto *source = child<QComboBox>(*form, "theSourceDescription");
    QStringList descriptions;
    for (int i = 0; i < source->count(); ++i)
        descriptions << source->itemText(i);
    // The sources appear in the order the fixture added them, not alphabetically: Garbo comes
    // last.
    QCOMPARE(descriptions, (QStringList{cicaDescription, simtelDescription, garboDescription}));
    QCOMPARE(source->currentText(), cicaDescription);

    auto *list = child<QListWidget>(*form, "Category_List");
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    // Key order: upper case before lower case.
    QCOMPARE(names, (QStringList{"Games", "MicroSoft Word for Windows (WfW) Files",
                                 "Microsoft Access Files", "Utilities"}));
    // The form opens on the first category of the list, "Games", although the fixture added
    // "Utilities" first.
    QCOMPARE(list->currentRow(), 0);

    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
    QCOMPARE(child<QLineEdit>(*form, "Date_Time_Modified")->text(), QStringLiteral("11/30/95 08:15"));
    auto *files = child<QTableView>(*form, "FILES");
    QCOMPARE(files->model()->rowCount(), 2);
    // The newest file is the current one: of the two rows in date order, the last is row 1,
    // chess4.zip.
    QCOMPARE(currentRow(*form), 1);
    QCOMPARE(files->model()->index(1, 0).data().toString(), QStringLiteral("chess4.zip"));
    // The help line stays empty until the mouse moves over something.
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), QString());
    QCOMPARE(fx_->scripted.status.text(), cicaDescription);
    QCOMPARE(child<QStatusBar>(*form, "statusLine")->currentMessage(), cicaDescription);
    QVERIFY(fx_->scripted.sound.events().isEmpty());
    QVERIFY(fx_->scripted.dialogs.shown().isEmpty());
}

// Three ways to lack a source: no file at all, a file without the "View" section, and a "View"
// section whose description is blank.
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
    fx_->addStandardCatalogue();
    const QString file = fx_->config.aliases.settingsFile();
    if (settings == QLatin1String("import"))
        QVERIFY(writeImportINI(file, "Import", "True", "CICA/Windows", "250", cicaDescription));
    if (settings == QLatin1String("blank"))
        QVERIFY(fx_->writeView("CICA/Windows", ""));
    // The null description keeps the fixture from writing a "View" section over the settings
    // prepared above.
    auto form = fx_->openForm(QString());
    // Shown before opening, so that the later check for a hidden form proves that the failed
    // opening closed it.
    form->show();
    // Scripted ahead of the call because the box comes up inside openBrowser().
    fx_->scripted.dialogs.expectStop("Error", noSource);
    QVERIFY(!form->openBrowser());
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(fx_->scripted.dialogs.shown().size(), 1); // no "Warning" box before it
    QVERIFY(fx_->scripted.sound.events().isEmpty());
}

void BrowserFormTest::unknownDescriptionShowsTheSourceTheCursorStandsOn()
{
    fx_->addStandardCatalogue();
    // Only the description is unknown. The name written beside it is the default "CICA/Windows",
    // and CICA is also the first source in the table.
    auto form = fx_->openForm(QStringLiteral("A Source Nobody Has"));
    QVERIFY(form->openBrowser());
    QCOMPARE(child<QComboBox>(*form, "theSourceDescription")->currentText(), cicaDescription);
    QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 4);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
}

void BrowserFormTest::switchingSourcesRefillsTheListAndKeepsTheTitle()
{
    auto form = fx_->opened();
    QVERIFY(form);
    // The caller's title, which no source shows.
    const QString title = QStringLiteral("Resources of the caller");
    form->setWindowTitle(title);
    auto *source = child<QComboBox>(*form, "theSourceDescription");
    source->setCurrentIndex(1); // the user picks the second description
    auto *list = child<QListWidget>(*form, "Category_List");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Only One"));
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/pub/simtel/win3"));
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 2);
    QCOMPARE(currentRow(*form), 1);
    QCOMPARE(form->windowTitle(), title);
    QCOMPARE(fx_->scripted.status.text(), simtelDescription);

    source->setCurrentIndex(0);
    QCOMPARE(list->count(), 4);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
    QCOMPARE(form->windowTitle(), title);

    // A source without categories changes it no more.
    fx_->scripted.dialogs.expectStop("Error", noItems);
    source->setCurrentIndex(2);
    QCOMPARE(form->windowTitle(), title);
}

void BrowserFormTest::sourceWithoutCategories_data()
{
    QTest::addColumn<bool>("atOpening");
    QTest::newRow("at opening") << true;
    QTest::newRow("after a switch") << false;
}

// An empty source brings up one box, whether it is met at opening or after a switch. After a
// switch the list is emptied, but path and files keep showing the category seen before; at opening
// there is nothing to keep, so the path is blank.
void BrowserFormTest::sourceWithoutCategories()
{
    QFETCH(bool, atOpening);
    fx_->addStandardCatalogue();
    auto form = fx_->openForm(atOpening ? garboDescription : cicaDescription,
                         atOpening ? "Garbo/Windows" : "CICA/Windows");
    if (atOpening)
        fx_->scripted.dialogs.expectStop("Error", noItems);
    QVERIFY(form->openBrowser());
    // Taken after opening but before the switch, so that the comparison at the end shows what the
    // switch left alone.
    const QString pathBefore = child<QLineEdit>(*form, "Path_Name")->text();
    const int rowsBefore = child<QTableView>(*form, "FILES")->model()->rowCount();
    if (!atOpening) {
        // Scripted only now, since opening on CICA must bring up no box of its own.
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
    fx_->addStandardCatalogue();
    auto form = fx_->openForm(simtelDescription, "SimTel/Win3");
    QVERIFY(form->openBrowser());
    QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 1);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 2);
    // A single category is enough: the box about missing items must not come.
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
    // The empty category is the edge case: it is listed and can be clicked like the others, but
    // has no row to stand on.
    QTest::newRow("no files") << "MicroSoft Word for Windows (WfW) Files" << "/ftp/pub/win3/winword"
                              << "09/01/95 09:00" << 0;
}

void BrowserFormTest::clickShowsTheCategoryOnItsLastRow()
{
    QFETCH(QString, category);
    QFETCH(QString, path);
    QFETCH(QString, modified);
    QFETCH(int, rows);
    auto form = fx_->shown();
    QVERIFY(form);
    clickCategory(*form, category);
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), path);
    QCOMPARE(child<QLineEdit>(*form, "Date_Time_Modified")->text(), modified);
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), rows);
    // Holds for the empty category too: without a current cell the index is invalid and its row is
    // -1, which is 0 - 1. Five files give row 4, one file gives row 0.
    QCOMPARE(currentRow(*form), rows - 1);
    // The same click again: still the last row, after the user moved up.
    if (rows > 1) {
        // Moves to the first row so that the second click has something to undo. With a single row
        // the first and last are the same, hence the condition above.
        child<QTableView>(*form, "FILES")->setCurrentIndex(child<QTableView>(*form, "FILES")->model()->index(0, 0));
        clickCategory(*form, category);
        QCOMPARE(currentRow(*form), rows - 1);
    }
    QVERIFY(fx_->scripted.sound.events().isEmpty());
}

// Moving through the list by keys only changes the highlight; a category's files are shown on a
// click. Three Downs lead from "Games" at row 0 to "Utilities" at row 3, while path and file rows
// stay those of "Games".
void BrowserFormTest::keyboardHighlightDoesNotChangeTheShownCategory()
{
    auto form = fx_->shown();
    QVERIFY(form);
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
    auto form = fx_->shown();
    QVERIFY(form);
    clickCategory(*form, "Utilities");
    const QAbstractItemModel *model = child<QTableView>(*form, "FILES")->model();
    // Follows the flags the fixture gives a.zip to e.zip: b.zip and d.zip are new, so rows 1 and 3
    // are expected in blue.
    const QList<bool> expectedNew{false, true, false, true, false};
    for (int row = 0; row < 5; ++row) {
        const QVariant blue = expectedNew[row] ? QVariant(QColor(0, 0, 255)) : QVariant();
        QCOMPARE(model->index(row, FileListModel::DescriptionColumn).data(Qt::ForegroundRole), blue);
        QCOMPARE(model->index(row, FileListModel::SeenColumn).data(Qt::ForegroundRole), blue);
        // The file name keeps the normal colour even for a new file.
        QCOMPARE(model->index(row, FileListModel::FileNameColumn).data(Qt::ForegroundRole), QVariant());
    }
}

void BrowserFormTest::screenLayout()
{
    auto form = fx_->shown();
    QVERIFY(form);
    const double dpi = form->logicalDpiX();
    const auto inches = [&](int pixels) { return pixels / dpi; };
    QVERIFY(qAbs(inches(form->width()) - 6.3) < 0.2);
    QVERIFY(qAbs(form->height() / double(form->logicalDpiY()) - 4.0) < 0.3);
    auto *files = child<QTableView>(*form, "FILES");
    QCOMPARE(files->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File Name"));
    // At least as wide as given; wider where the texts need it.
    QVERIFY(inches(files->columnWidth(0)) > 1.11 - 0.02);
    QVERIFY(inches(files->columnWidth(1)) > 0.71 - 0.02);
    // Seen In Last Upload takes little room and ends at the right edge of the
    // visible frame: every column shows without scrolling sideways.
    QVERIFY(inches(files->columnWidth(3)) < 0.9);
    QCOMPARE(files->columnViewportPosition(3) + files->columnWidth(3), files->viewport()->width());
    QVERIFY(!files->horizontalScrollBar()->isVisible());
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
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("Search") << "Search" << "Search" << QKeySequence(Qt::CTRL | Qt::Key_F) << "Search (Ctrl+F)";
    QTest::newRow("previousNew") << "previousNew" << "Previous new" << QKeySequence(Qt::CTRL | Qt::Key_P)
                                 << "Previous new (Ctrl+P)";
    QTest::newRow("log") << "log" << "Add to download list" << QKeySequence(Qt::CTRL | Qt::Key_D)
                         << "Add to download list (Ctrl+D)";
    QTest::newRow("log1") << "log1" << "FTP" << QKeySequence(Qt::CTRL | Qt::Key_T) << "FTP (Ctrl+T)";
    // The report's keys are the form's own, so its tip names them all.
    QTest::newRow("reportButton")
        << "reportButton" << "Report" << QKeySequence()
        << "Report of the category's new files (Ctrl+R; Ctrl+Shift+R: all files).\n"
           "Ctrl+Click prints; Shift+Click shows all files; Ctrl+Shift+Click prints all files.";
    QTest::newRow("OK") << "OK" << "Close" << QKeySequence(Qt::CTRL | Qt::Key_W) << "Close (Ctrl+W)";
}

void BrowserFormTest::buttonsCanBeFound()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, toolTip);
    fx_->addStandardCatalogue();
    auto form = fx_->openForm();
    auto *button = form->findChild<QToolButton *>(name);
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), accessibleName);
    QCOMPARE(button->toolTip(), toolTip);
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
    // This and the next two names are not widgets but cells of the file table; helpLine() maps
    // them to columns.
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
    auto form = fx_->shown();
    QVERIFY(form);
    auto *files = child<QTableView>(*form, "FILES");
    // Names in this map are looked up as cells in the first row, and others as child widgets.
    // Cells have no widget of their own, so the pointer goes to the viewport at the cell's centre.
    const QMap<QString, int> cellColumns{{"File_Name", 0}, {"Date", 1}, {"Description", 2}};
    if (cellColumns.contains(object))
        hover(files->viewport(), files->visualRect(files->model()->index(0, cellColumns[object])).center());
    else
        hover(form->findChild<QWidget *>(object));
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), text);
}

void BrowserFormTest::seenCellLeavesTheHelpLine()
{
    auto form = fx_->shown();
    QVERIFY(form);
    auto *files = child<QTableView>(*form, "FILES");
    // This column begins at the right edge of the frame, so it has to be scrolled into view. The
    // rectangles are read afterwards because scrolling moves them.
    files->scrollTo(files->model()->index(0, FileListModel::SeenColumn));
    const QRect description = files->visualRect(files->model()->index(0, FileListModel::DescriptionColumn));
    const QRect seen = files->visualRect(files->model()->index(0, FileListModel::SeenColumn));
    QVERIFY(files->viewport()->rect().intersects(seen));
    // Puts a known text on the help line first; that it is still there at the end shows that the
    // last cell does not touch it.
    hover(files->viewport(), description.center());
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), QStringLiteral("A very brief description of the program."));
    // Moved directly and not with hover(), which would pass through the window's corners on the
    // way and could change the help line. The second move, one pixel on, makes sure that a
    // movement within the cell is seen.
    QTest::mouseMove(files->viewport(), seen.center());
    QTest::mouseMove(files->viewport(), seen.center() + QPoint(1, 0));
    QCOMPARE(child<QLabel>(*form, "helpText")->text(), QStringLiteral("A very brief description of the program."));
}

// In "Utilities" the new files are at rows 1 and 3. From row 4 the button goes to 3, then to 1,
// and then stays, with neither a beep nor a box. Without new files the row does not move either,
// and in an empty category it remains -1.
void BrowserFormTest::previousNewWalksBackAndStops()
{
    auto form = fx_->shown();
    QVERIFY(form);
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

void BrowserFormTest::okReturnsOkAndClosesEverything()
{
    auto form = fx_->shown();
    QVERIFY(form);
    QTest::mouseClick(child<QToolButton>(*form, "OK"), Qt::LeftButton);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QVERIFY(!form->isVisible());
    // Closing also empties the file list, so the hidden form no longer holds rows.
    QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 0);
}

void BrowserFormTest::clickedCategoryGoneBeeps()
{
    auto form = fx_->shown();
    QVERIFY(form);
    {
        // Another program empties the source's categories while the list shows them.
        TableFilesCatalogue catalogue(fx_->config.aliases);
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

// Damages or removes one table after the catalogue is filled, then opens the browser on it.
// Opening succeeds in each case; what differs is the box, the beep and which lists are empty.
void BrowserFormTest::damagedTables()
{
    QFETCH(QString, table);
    QFETCH(bool, missing);
    fx_->addStandardCatalogue();
    const QString path = QDir(fx_->config.aliases.cica()).filePath(table);
    QVERIFY(QFile::remove(path));
    // A missing table needs nothing more than the removal above; a damaged one gets a file of the
    // same name with unusable content.
    if (!missing) {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The file object ends with this block, which writes out and closes the file before the
        // form tries to open the table.
        damaged.write(QByteArray(4096, 'x'));
    }
    auto form = fx_->openForm();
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
        // The beep comes in both cases, missing and damaged; only the box text differs.
        QCOMPARE(fx_->scripted.sound.events(), QStringList{"beep"});
        QCOMPARE(child<QListWidget>(*form, "Category_List")->count(), 0);
    } else {
        // The box names the file and what is wrong with it.
        fx_->scripted.dialogs.expectStop("Error", "Unable to read the files of this category.  " + path
                                                      + (missing ? ": the file does not exist."
                                                                 : ": the file is not a database."));
        QVERIFY(form->openBrowser());
        // The form opens without rows, so no file is current. The clicks below check that both
        // buttons put up with that and that no FTP program is started.
        QCOMPARE(child<QTableView>(*form, "FILES")->model()->rowCount(), 0);
        QTest::mouseClick(child<QToolButton>(*form, "previousNew"), Qt::LeftButton);
        QTest::mouseClick(child<QToolButton>(*form, "log1"), Qt::LeftButton);
        QVERIFY(fx_->scripted.launcher.launches().isEmpty());
    }
    if (!missing)
        QCOMPARE(QFileInfo(path).size(), 4096); // a damaged file is left as it was
}

QTEST_MAIN(BrowserFormTest)
#include "tst_browserform.moc"
