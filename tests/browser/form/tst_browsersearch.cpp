// The browser's search, by menu and dialog and by Ctrl-A, and its report
// button with the keys held down.
#include "BrowserFormFixture.h"

#include "browser/FileListModel.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTimer>
#include <QToolButton>


using namespace tarnwick;
using namespace tarnwick::testing;

// Most tests here put a scripted part in place of what would wait for a user or run a report:
// ScriptedPrompts answers for the menu and the dialog and counts the questions, and the fixture's
// reports record each request. Those with "real" in their name go through QtSearchPrompts or the
// report command itself.
class BrowserSearchTest : public BrowserFormTestCase {
    Q_OBJECT

private slots:
    void searchMenuEntries();
    void realPromptsAskThroughMenuAndDialog_data();
    void realPromptsAskThroughMenuAndDialog();
    void searchLocatesAndCtrlAFindsTheNext();
    void searchWithoutResult_data();
    void searchWithoutResult();
    void reportFlags_data();
    void reportFlags();
    void reportFromTheKeyboard_data();
    void reportFromTheKeyboard();
    void reportUsesTheHighlightedCategory();
    void realReportWithoutNewFiles();
    void realReportPrintVariantWithoutPrinter();
};

void BrowserSearchTest::searchMenuEntries()
{
    QWidget parent;
    // The menu has two owners, the pointer and its parent. Being declared after the parent it is
    // destroyed first and leaves the parent's children, so it is not deleted twice.
    const std::unique_ptr<QMenu> menu = createSearchMenu(&parent);
    QStringList texts;
    QList<QVariant> data;
    for (const QAction *action : menu->actions()) {
        texts << action->text();
        data << action->data();
    }
    QCOMPARE(texts, (QStringList{"&Description", "D&ate", "&Name", "E&xit", "Find in &Catalogue..."}));
    // The data tells the entries apart: a column number for the three searches, nothing for Exit,
    // and a value of its own for the catalogue search. The order must match that of the texts
    // above.
    QCOMPARE(data, (QList<QVariant>{int(FileColumn::Description), int(FileColumn::Date),
                                    int(FileColumn::FileName), QVariant(), findInCatalogueData}));
}

void BrowserSearchTest::realPromptsAskThroughMenuAndDialog_data()
{
    QTest::addColumn<int>("accelerator");
    QTest::addColumn<int>("column"); // -1: none
    QTest::newRow("&Description") << int(Qt::Key_D) << int(FileColumn::Description);
    QTest::newRow("D&ate") << int(Qt::Key_A) << int(FileColumn::Date);
    QTest::newRow("&Name") << int(Qt::Key_N) << int(FileColumn::FileName);
    // Exit and Escape must give the same answer, no column, which the test writes as -1.
    QTest::newRow("E&xit") << int(Qt::Key_X) << -1;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << -1;
}

// Runs the menu once and the dialog twice, first answered with Return and then left with Escape.
// Each call blocks until it is answered, so its key press has to be queued before the call.
void BrowserSearchTest::realPromptsAskThroughMenuAndDialog()
{
    QFETCH(int, accelerator);
    QFETCH(int, column);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QtSearchPrompts prompts;
    // The menu and the dialog run their own loops; the keys come from inside them.
    QTimer::singleShot(0, this, [accelerator] {
        // Runs once the menu's own loop is turning, when the menu is the active popup.
        if (QWidget *popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key(accelerator));
    });
    // A popup is placed in screen coordinates, hence the mapping from the window's own.
    const std::optional<FileColumn> chosen = prompts.chooseColumn(&window, window.mapToGlobal(QPoint(5, 5)));
    QCOMPARE(chosen ? int(*chosen) : -1, column);

    QTimer::singleShot(0, this, [] {
        // The cast gives null for a dialog of another type, and then no keys are sent.
        auto *dialog = qobject_cast<LocateValueDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // An umlaut, a space and a percent sign, which must come back exactly as typed.
        QTest::keyClicks(dialog->valueEdit(), QStringLiteral("Ärger 100%"));
        QTest::keyClick(dialog->valueEdit(), Qt::Key_Return);
    });
    QCOMPARE(prompts.askValue(&window, QStringLiteral("File Name")), std::optional<QString>(QStringLiteral("Ärger 100%")));
    QTimer::singleShot(0, this, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            QTest::keyClick(dialog, Qt::Key_Escape);
    });
    // A cancelled dialog gives an empty optional, which is not the same as an empty text.
    QVERIFY(!prompts.askValue(&window, QStringLiteral("Date")));
}

// Walks one form through searches by all three columns, with Ctrl-A in between. The steps build on
// each other: each starts from the row where the last one stopped, so their order matters.
void BrowserSearchTest::searchLocatesAndCtrlAFindsTheNext()
{
    fx_->addStandardCatalogue();
    fx_->addCategory("CICA/Windows", "Utilities", utilPath, "12/01/95 21:40",
                     {{"1995-06-01", "disk2.zip", "Disk two", false}});
    auto form = fx_->openForm();
    QVERIFY(form->openBrowser());
    ScriptedPrompts prompts;
    // The form uses this object from here on; the test changes its column and value before each
    // new search.
    form->setSearchPrompts(&prompts);
    form->show();
    form->activateWindow();
    // Key shortcuts reach only an active window, so being exposed would not be enough here.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    clickCategory(*form, "Utilities");
    QCOMPARE(currentRow(*form), 5);

    prompts.column = FileColumn::Description;
    // Small letters on purpose: the match is "Disk D", so case does not count.
    prompts.value = QStringLiteral("disk");
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(prompts.menus, 1);
    // The dialog is asked with the plain column title, without the ampersand of the menu entry.
    QCOMPARE(prompts.asked, QStringList{"Description"});
    auto *files = child<QTableView>(*form, "FILES");
    QCOMPARE(files->currentIndex().row(), 3); // the first match from the top: "Disk D"
    QCOMPARE(files->currentIndex().column(), int(FileListModel::DescriptionColumn));
    QCOMPARE(fx_->scripted.status.text(), QStringLiteral("Press Ctrl-A to locate next matching record"));

    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(files->currentIndex().row(), 5); // "Disk two"
    // A hit makes no sound; the beep is kept for a search that finds nothing.
    QVERIFY(fx_->scripted.sound.events().isEmpty());
    QTest::keyClick(form.get(), Qt::Key_A, Qt::ControlModifier); // none after it
    // A miss leaves the current record where it was and does not start again from the top, or row
    // 3 would be current now.
    QCOMPARE(files->currentIndex().row(), 5);
    QCOMPARE(fx_->scripted.sound.events(), QStringList{"beep"});

    // Ctrl-A searches from the record after the current one, wherever it is.
    files->setCurrentIndex(files->model()->index(0, 0));
    // Sent to the table itself, where Qt's item views take Ctrl+A as select all; here it has to
    // search instead.
    QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(files->currentIndex().row(), 3);

    prompts.column = FileColumn::FileName;
    prompts.value = QStringLiteral("C.ZIP");
    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier); // the Search button's key
    QTRY_COMPARE(prompts.menus, 2); // a button's key presses it visibly, then clicks
    // Row 2 lies above row 3, where the last search stopped, so a new search starts from the top
    // and not from the current record.
    QCOMPARE(files->currentIndex().row(), 2);
    QCOMPARE(files->currentIndex().column(), int(FileListModel::FileNameColumn));

    prompts.column = FileColumn::Date;
    // Dates are searched in the year-month-day form in which the catalogue entries above are
    // given.
    prompts.value = QStringLiteral("1995-02-01");
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(files->currentIndex().row(), 1);
    // The current cell moves to the column that was searched, not only to the row.
    QCOMPARE(files->currentIndex().column(), int(FileListModel::DateColumn));
}

void BrowserSearchTest::searchWithoutResult_data()
{
    QTest::addColumn<bool>("chooseColumn");
    QTest::addColumn<QString>("value"); // empty: the locate dialog is cancelled
    QTest::addColumn<int>("asked");
    QTest::addColumn<QStringList>("sounds");
    QTest::addColumn<QString>("status"); // empty: as it was
    // Without a column the dialog must not come up at all, so it is asked 0 times.
    QTest::newRow("Exit or no choice in the menu") << false << "" << 0 << QStringList() << "";
    QTest::newRow("locate dialog cancelled") << true << "" << 1 << QStringList() << "";
    // A miss leaves nothing to repeat: the line says so, not how to repeat it.
    QTest::newRow("no match: a beep") << true << "zzz" << 1 << QStringList{"beep"}
                                      << "No record matches \"zzz\" in File Name";
    QTest::newRow("no match, other letters") << true << "b.zipx" << 1 << QStringList{"beep"}
                                             << "No record matches \"b.zipx\" in File Name";
}

// Whatever ends the search without a hit, the current row must stay at 1. Only a real miss may
// beep and change the status line.
void BrowserSearchTest::searchWithoutResult()
{
    QFETCH(bool, chooseColumn);
    QFETCH(QString, value);
    QFETCH(int, asked);
    QFETCH(QStringList, sounds);
    QFETCH(QString, status);
    auto form = fx_->opened();
    QVERIFY(form);
    ScriptedPrompts prompts;
    if (chooseColumn)
        prompts.column = FileColumn::FileName;
    // An empty value in the data means that no answer is set, which the form sees as a cancelled
    // dialog, not as an empty search text.
    if (!value.isEmpty())
        prompts.value = value;
    form->setSearchPrompts(&prompts);
    // Taken after opening, so that a text left by the opening itself does not count as a change.
    const QString statusBefore = fx_->scripted.status.text();
    QTest::mouseClick(child<QToolButton>(*form, "Search"), Qt::LeftButton);
    QCOMPARE(prompts.asked.size(), asked);
    QCOMPARE(currentRow(*form), 1);
    QCOMPARE(fx_->scripted.status.text(), status.isEmpty() ? statusBefore : status);
    QCOMPARE(fx_->scripted.sound.events(), sounds);
}

// The two keys act independently: Shift chooses all files over new ones, Ctrl printing over
// showing. The four rows cover each combination.
void BrowserSearchTest::reportFlags_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("keys");
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<bool>("print");
    QTest::newRow("plain click: new files, shown") << Qt::KeyboardModifiers() << false << false;
    // The conversion is needed: the column holds the flags type, and Qt Test refuses a bare
    // Qt::ControlModifier, which is of the enum type.
    QTest::newRow("Ctrl: new files, printed") << Qt::KeyboardModifiers(Qt::ControlModifier) << false << true;
    QTest::newRow("Shift: all files, shown") << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << false;
    QTest::newRow("Ctrl+Shift: all files, printed")
        << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier) << true << true;
}

void BrowserSearchTest::reportFlags()
{
    QFETCH(Qt::KeyboardModifiers, keys);
    QFETCH(bool, allFiles);
    QFETCH(bool, print);
    auto form = fx_->reporting();
    QVERIFY(form);
    // A reference, so that requests recorded later show up here; a copy would stay empty.
    const RecordedReports &reports = fx_->reports;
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
    // The form still answers for the keys after the click, with the state they had during it.
    QCOMPARE(form->wasShiftDown(), allFiles);
    QCOMPARE(form->wasControlDown(), print);

    // The right button, and the left one let go off the button, click nothing
    // and leave the flags as the last click set them.
    auto *button = child<QToolButton>(*form, "reportButton");
    // Flips both keys: a plain click is followed by Ctrl+Shift, a Ctrl click by Shift alone. Both
    // flags would then change if one of these presses were taken for a click.
    const Qt::KeyboardModifiers others = keys ^ (Qt::ShiftModifier | Qt::ControlModifier);
    QTest::mouseClick(button, Qt::RightButton, others);
    QTest::mousePress(button, Qt::LeftButton, others);
    // The point lies outside the button, up and to the left, so Qt ends the press without a click.
    QTest::mouseRelease(button, Qt::LeftButton, others, QPoint(-4, -4));
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(form->wasShiftDown(), allFiles);
    QCOMPARE(form->wasControlDown(), print);
}

void BrowserSearchTest::reportFromTheKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("allFiles");
    QTest::addColumn<bool>("print");
    QTest::newRow("Space") << "Space" << false << false;
    QTest::newRow("Ctrl+Space") << "Ctrl+Space" << false << true;
    QTest::newRow("Shift+Space") << "Shift+Space" << true << false;
    QTest::newRow("Ctrl+Shift+Space") << "Ctrl+Shift+Space" << true << true;
    // Ctrl belongs to the shortcut here and does not ask for printing, while Shift still asks for
    // all files. With Space, Ctrl is free to mean print.
    QTest::newRow("Ctrl+R") << "Ctrl+R" << false << false;
    QTest::newRow("Ctrl+Shift+R") << "Ctrl+Shift+R" << true << false;
}

void BrowserSearchTest::reportFromTheKeyboard()
{
    QFETCH(QString, how);
    QFETCH(bool, allFiles);
    QFETCH(bool, print);
    auto form = fx_->reporting();
    QVERIFY(form);
    const RecordedReports &reports = fx_->reports;
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *button = child<QToolButton>(*form, "reportButton");
    // Turns the name of the data row into key and modifiers: "Ctrl+Shift+R" gives the key R with
    // both modifiers.
    const QKeySequence keys = QKeySequence::fromString(how);
    const Qt::KeyboardModifiers modifiers = keys[0].keyboardModifiers();
    // Space presses whichever button has the focus, so the button needs it first. The other keys
    // are shortcuts and go to the form.
    if (keys[0].key() == Qt::Key_Space) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space, modifiers);
    } else {
        QTest::keyClick(form.get(), keys[0].key(), modifiers);
    }
    QCOMPARE(reports.requests.size(), 1);
    // No category is clicked in this test, so the request names the one the form starts with.
    QCOMPARE(reports.requests[0].categoryName, QStringLiteral("Games"));
    QCOMPARE(reports.requests[0].allFiles, allFiles);
    QCOMPARE(reports.requests[0].print, print);
}

// The highlight and the opened category can differ: the report follows the highlight, while the
// path shown stays with the opened category.
void BrowserSearchTest::reportUsesTheHighlightedCategory()
{
    auto form = fx_->reporting();
    QVERIFY(form);
    const RecordedReports &reports = fx_->reports;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto *list = child<QListWidget>(*form, "Category_List");
    list->setFocus();
    // End moves the highlight to the last entry, Utilities, without opening it.
    QTest::keyClick(list, Qt::Key_End);
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton);
    QCOMPARE(reports.requests.size(), 1);
    QCOMPARE(reports.requests[0].categoryName, QStringLiteral("Utilities"));
    QCOMPARE(child<QLineEdit>(*form, "Path_Name")->text(), QStringLiteral("/ftp/pub/win3/games"));
}

void BrowserSearchTest::realReportWithoutNewFiles()
{
    auto form = fx_->shown();
    QVERIFY(form);
    // Games has no new files: the report command itself says so.
    fx_->scripted.dialogs.expectInformation(
        "No Records Selected", "There are no records in the resulting report; the report won't be run.");
    // The expected message has to be registered before this click, which brings it up.
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton);
    QVERIFY(form->isVisible());
    QCOMPARE(fx_->scripted.status.text(), QString());
}

void BrowserSearchTest::realReportPrintVariantWithoutPrinter()
{
    auto form = fx_->shown();
    QVERIFY(form);
    clickCategory(*form, "Utilities");
    // Ctrl asks for the printed report, and Utilities is chosen first because Games has no new
    // files to print.
    QTest::mouseClick(child<QToolButton>(*form, "reportButton"), Qt::LeftButton, Qt::ControlModifier);
    QVERIFY(form->isVisible());
    // Offscreen there is no printer: the paper copy is a PDF in :priv:.
    const QStringList pdfs = QDir(fx_->config.aliases.priv()).entryList({"*.pdf"}, QDir::Files);
    // Exactly one, so the folder must hold no other PDF when the test starts.
    QCOMPARE(pdfs.size(), 1);
    // The list gives bare file names, so the check holds whether the status line shows the name
    // alone or a full path.
    QVERIFY2(fx_->scripted.status.text().contains(pdfs[0]), qPrintable(fx_->scripted.status.text()));
}

QTEST_MAIN(BrowserSearchTest)
#include "tst_browsersearch.moc"
