/*
 * Checks how the Find window behaves while it is being used: when it searches, what it marks, how
 * it sorts, what the row menu does and what it remembers for the next time. Each test gets its own
 * catalogue and runtime, and the tests of remembered state open a second form on the same settings
 * file after the first is gone. Searches are counted through the form's searched signal, so one
 * too many is noticed as well as one missing. Results are read from the table's model after the
 * answer has come.
 */
#include "tests/catalogue/FindFixture.h"
#include "tests/browser/find/FindWaiting.h"

#include "browser/FindCommands.h"
#include "browser/FindForm.h"
#include "browser/FindHighlight.h"
#include "browser/FindResultModel.h"
#include "catalogue/TransferLog.h"
#include "shared/IniFile.h"
#include "runtime/testing/ScriptedRuntime.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>

using namespace tarnwick;
using namespace tarnwick::testing;
using namespace findtest;

namespace {

// All four names hold "zip", and the last field marks the two new files. Newest first gives
// ssaver22.zip, vbrun300.zip, screen.zip, écran.zip. The accented file is there for the folding of
// accents and for the order by name.
const std::vector<Row> rows = {
    {cica, util, "1995-06-01", "vbrun300.zip", "Visual Basic runtime library", true},
    {cica, util, "1995-05-01", "screen.zip", "Screen saver with flying toasters", false},
    {cica, util, "1994-01-01", QStringLiteral("écran.zip"), QStringLiteral("Économiseur d'écran"), false},
    {simtel, desktop, "1995-08-01", "ssaver22.zip", "Screen savers collection", true},
};

// Null when parent has no descendant of this type and object name; the warning then says which one
// was asked for.
template <class T>
T *child(QWidget &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Tells a change of order from an unchanged one where the count stays the same. With no rows the
// index is invalid and the result is "".
QString firstName(QWidget &form)
{
    return child<QTableView>(form, "findResults")->model()->index(0, FindResultModel::NameColumn).data().toString();
}

} // namespace

class FindSearchBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingSearchesAfterAPauseAndEnterAtOnce();
    void everyFilterSearchesAtOnce_data();
    void everyFilterSearchesAtOnce();
    void matchedWordsAreMarked_data();
    void matchedWordsAreMarked();
    void headersSort_data();
    void headersSort();
    void rowMenuActsOnTheRowClicked_data();
    void rowMenuActsOnTheRowClicked();
    void orderSourceAndSizeAreRemembered();
    void maximisedIsRemembered();
    void oddStoredStateIsDropped_data();
    void oddStoredStateIsDropped();
    void extraWidthGoesToTheCutColumns();

private:
    Configuration config() const;
    std::unique_ptr<FindForm> shown();
    std::unique_ptr<FindFixture> fx_;
    std::unique_ptr<ScriptedRuntime> scripted_;
    // Made in init from scripted_, so it can't be a plain member. The forms are handed this
    // object, and it has to outlive them.
    std::optional<Runtime> rt_;
};

Configuration FindSearchBoxTest::config() const
{
    Configuration c;
    c.aliases = fx_->aliases;
    c.ftpProgram = QStringLiteral("ws_ftp");
    c.configFile = fx_->dir.filePath(QStringLiteral("tarnwick.ini"));
    return c;
}

// The caller owns the form. If the window does not become active there is only a warning, and the
// test goes on to its own checks.
std::unique_ptr<FindForm> FindSearchBoxTest::shown()
{
    auto form = std::make_unique<FindForm>(*rt_, config(), nullptr);
    form->show();
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the Find window did not come up");
    return form;
}

void FindSearchBoxTest::init()
{
    fx_ = std::make_unique<FindFixture>();
    scripted_ = std::make_unique<ScriptedRuntime>();
    // Needs scripted_, so it comes after it here and is dropped before it in cleanup.
    rt_.emplace(scripted_->runtime());
    QVERIFY(fx_->add(rows));
    QVERIFY(fx_->catchUp());
}

void FindSearchBoxTest::cleanup()
{
    QVERIFY2(scripted_->dialogs.mismatches().isEmpty(), qPrintable(scripted_->dialogs.mismatches().join('\n')));
    QVERIFY2(scripted_->dialogs.unmet().isEmpty(), qPrintable(scripted_->dialogs.unmet().join('\n')));
    // Dropped in the reverse of the order in which they were made, since the runtime was got from
    // scripted_ and the forms' files lie in the fixture.
    rt_.reset();
    scripted_.reset();
    fx_.reset();
}

void FindSearchBoxTest::typingSearchesAfterAPauseAndEnterAtOnce()
{
    const auto form = shown();
    QSignalSpy searches(form.get(), &FindForm::searched);
    auto *text = child<QLineEdit>(*form, "findText");
    auto *status = child<QLabel>(*form, "findStatus");
    auto *pause = child<QTimer>(*form, "findTypingPause");

    // Each key puts the search off: one search, of the whole text.
    QTest::keyClicks(text, QStringLiteral("screen"));
    // Six keys have been sent and none has searched; the timer checked next shows that a search is
    // still to come.
    QCOMPARE(searches.count(), 0);
    QVERIFY(pause->isActive());
    // Until that search is made the window goes on showing the text for an empty field.
    QCOMPARE(status->text(), FindCommands::emptyQueryText());
    QTRY_COMPARE(searches.count(), 1);
    QCOMPARE(status->text(), QStringLiteral("2 files found."));
    // Twice the pause is time enough for a second search to show itself, if one of the earlier
    // keys had left one behind.
    QTest::qWait(FindForm::typingPause * 2);
    QCOMPARE(searches.count(), 1);

    // Enter searches now, and the pending search is dropped.
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("vbrun"));
    // Comes while the pause after the last letter is still running.
    QTest::keyClick(text, Qt::Key_Return);
    // Two and not three: the search by Enter takes the place of the one that was waiting.
    QTRY_COMPARE(searches.count(), 2);
    QCOMPARE(status->text(), QStringLiteral("1 file found."));
    QVERIFY(!pause->isActive());

    // A date typed follows the same way.
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(text, QStringLiteral("zip"));
    // Typed before the pause after "zip" has run out, so one search covers the new text and the
    // date, and the count rises by one only.
    QTest::keyClicks(child<QLineEdit>(*form, "fromDate"), QStringLiteral("1995-05-15"));
    // From 1995-05-15 on there are vbrun300.zip of June and ssaver22.zip of August; screen.zip of
    // 1995-05-01 is too old.
    QTRY_COMPARE(status->text(), QStringLiteral("2 files found."));
    QCOMPARE(searches.count(), 3);
}

void FindSearchBoxTest::everyFilterSearchesAtOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("change"); // what the user changes, from the keyboard
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("first");
    // Four files before the tick, the two new ones after it, the newer first.
    QTest::newRow("only new ticked") << "zip" << "onlyNew" << "2 files found." << "ssaver22.zip";
    // Three of the four files are CICA's, and vbrun300.zip is the newest of them.
    QTest::newRow("one source") << "zip" << "source" << "3 files found." << "vbrun300.zip";
    // The count stays at two; only the order changes. Newest first begins with ssaver22.zip, while
    // screen.zip has the word in its name as well as its description and is the better match.
    QTest::newRow("best matches first") << "screen" << "order" << "2 files found." << "screen.zip";
}

void FindSearchBoxTest::everyFilterSearchesAtOnce()
{
    QFETCH(QString, text);
    QFETCH(QString, change);
    QFETCH(QString, status);
    QFETCH(QString, first);
    const auto form = shown();
    QTest::keyClicks(child<QLineEdit>(*form, "findText"), text);
    QTest::keyClick(child<QLineEdit>(*form, "findText"), Qt::Key_Return);
    QVERIFY(answered(*form));
    // What is expected after the change must not be there already, or the test would pass with a
    // filter that does nothing. For the change of order only the first name differs.
    QVERIFY(child<QLabel>(*form, "findStatus")->text() != status || firstName(*form) != first);
    // Set up after the first search, so it counts only what the change brings about.
    QSignalSpy searches(form.get(), &FindForm::searched);
    if (change == "onlyNew") {
        QTest::keyClick(form.get(), Qt::Key_N, Qt::AltModifier);
        QTRY_VERIFY(child<QCheckBox>(*form, "onlyNew")->isChecked());
    } else {
        // Each of the two lists has its own mnemonic; one Down then picks the entry after the
        // first.
        QTest::keyClick(form.get(), change == "source" ? Qt::Key_S : Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    QVERIFY(answered(*form));
    // Exactly one, and without Enter.
    QCOMPARE(searches.count(), 1);
    QCOMPARE(child<QLabel>(*form, "findStatus")->text(), status);
    QCOMPARE(firstName(*form), first);
}

void FindSearchBoxTest::matchedWordsAreMarked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariantList>("marks"); // QPoint(start, length)
    // Kept as int because a value in a data row must have exactly the type of its column, and an
    // enumerator would not.
    const int name = FindResultModel::NameColumn;
    const int description = FindResultModel::DescriptionColumn;
    QTest::newRow("word in a name") << "screen" << "screen.zip" << name << QVariantList{QPoint(0, 6)};
    QTest::newRow("word in any case") << "screen" << "screen.zip" << description << QVariantList{QPoint(0, 6)};
    QTest::newRow("not a word's part") << "screen" << "ssaver22.zip" << description << QVariantList{QPoint(0, 6)};
    // In "Screen savers collection" the word starts at 7. Only the five letters typed are marked,
    // not the s that the * stands for.
    QTest::newRow("word*") << "saver*" << "ssaver22.zip" << description << QVariantList{QPoint(7, 5)};
    // A phrase is marked word by word: "flying" is at 18 to 23 and "toasters" starts at 25, so the
    // space at 24 stays unmarked.
    QTest::newRow("phrase") << "\"flying toasters\"" << "screen.zip" << description
                            << QVariantList{QPoint(18, 6), QPoint(25, 8)};
    // Begins after the v, at 1. A piece from the middle of a name is found and marked there.
    QTest::newRow("part of a name") << "brun30" << "vbrun300.zip" << name << QVariantList{QPoint(1, 6)};
    QTest::newRow("part of a name is no word") << "brun30" << "vbrun300.zip" << description << QVariantList{};
    // "Économiseur" takes up 0 to 10, then come a space, the d and the apostrophe, so "écran"
    // starts at 14. The marks count the letters as shown, accents included.
    QTest::newRow("accents folded") << "ecran" << QStringLiteral("écran.zip") << description
                                    << QVariantList{QPoint(14, 5)};
    // The marks follow the text: "Visual" at 0, "library" at 21, with the words between left
    // alone.
    QTest::newRow("two words") << "visual library" << "vbrun300.zip" << description
                               << QVariantList{QPoint(0, 6), QPoint(21, 7)};
    QTest::newRow("other columns unmarked") << "screen" << "screen.zip" << int(FindResultModel::PathColumn)
                                            << QVariantList{};
}

void FindSearchBoxTest::matchedWordsAreMarked()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    QFETCH(int, column);
    QFETCH(QVariantList, marks);
    FindForm form(*rt_, config(), nullptr);
    child<QLineEdit>(form, "findText")->setText(text);
    form.runSearch();
    QVERIFY(answered(form));
    QAbstractItemModel *model = child<QTableView>(form, "findResults")->model();
    // The row is looked up by file name, so the test does not depend on the order of the results.
    int row = 0;
    while (row < model->rowCount() && model->index(row, FindResultModel::NameColumn).data().toString() != file)
        ++row;
    QVERIFY2(row < model->rowCount(), qPrintable(file + " not found"));
    // Asked of the model itself, so the marks can be checked before the window has ever been
    // shown.
    QCOMPARE(model->index(row, column).data(FindHighlightDelegate::MatchesRole).toList(), marks);
    // Painting the marks holds no surprise either.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!form.grab().isNull());
}

void FindSearchBoxTest::headersSort_data()
{
    // The section numbers are clicked one after the other in the same window.
    QTest::addColumn<QList<int>>("clicks"); // header sections; -1: the next Order chosen
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("indicator");
    const int name = FindResultModel::NameColumn;
    const QString ecran = QStringLiteral("écran.zip");
    const QStringList newest{"ssaver22.zip", "vbrun300.zip", "screen.zip", ecran};
    // The accented é comes after all the plain letters, so écran.zip is last and not before
    // screen.zip.
    QTest::newRow("name") << QList<int>{name} << QStringList{"screen.zip", "ssaver22.zip", "vbrun300.zip", ecran} << name;
    // A second click on the same header turns the order round.
    QTest::newRow("name twice") << QList<int>{name, name}
                                << QStringList{ecran, "vbrun300.zip", "ssaver22.zip", "screen.zip"} << name;
    // The first click sorts upwards, which for dates means oldest first, the reverse of the order
    // the window starts with.
    QTest::newRow("date") << QList<int>{int(FindResultModel::DateColumn)}
                          << QStringList{ecran, "screen.zip", "vbrun300.zip", "ssaver22.zip"}
                          << int(FindResultModel::DateColumn);
    // CICA comes before SimTel; files of the same source stay newest first.
    QTest::newRow("source") << QList<int>{int(FindResultModel::SourceColumn)}
                            << QStringList{"vbrun300.zip", "screen.zip", ecran, "ssaver22.zip"}
                            << int(FindResultModel::SourceColumn);
    // "desktop" comes before "util", and inside "util" the newest is first again.
    QTest::newRow("category") << QList<int>{int(FindResultModel::CategoryColumn)}
                              << QStringList{"ssaver22.zip", "vbrun300.zip", "screen.zip", ecran}
                              << int(FindResultModel::CategoryColumn);
    // The Path header can be clicked but changes neither the order nor the indicator; -1 means
    // that none is shown.
    QTest::newRow("path sorts nothing") << QList<int>{int(FindResultModel::PathColumn)} << newest << -1;
    QTest::newRow("path keeps the name's order")
        << QList<int>{name, int(FindResultModel::PathColumn)}
        << QStringList{"screen.zip", "ssaver22.zip", "vbrun300.zip", ecran} << name;
    // Choosing an Order drops the header's sort together with its indicator. "zip" is in every
    // name, and the files are expected newest first.
    QTest::newRow("an Order chosen takes over") << QList<int>{name, -1} << newest << -1;
}

void FindSearchBoxTest::headersSort()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QStringList, expected);
    QFETCH(int, indicator);
    const auto form = shown();
    QTest::keyClicks(child<QLineEdit>(*form, "findText"), QStringLiteral("zip"));
    QTest::keyClick(child<QLineEdit>(*form, "findText"), Qt::Key_Return);
    auto *table = child<QTableView>(*form, "findResults");
    QHeaderView *header = table->horizontalHeader();
    // The clicks follow each other without waiting for answers; only the state after the last one
    // is compared.
    for (const int section : clicks) {
        if (section < 0) {
            QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            continue;
        }
        // The middle of the section, in the viewport's coordinates. Near an edge the press would
        // take hold of the border and resize the column.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    QVERIFY(answered(*form));
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names << table->model()->index(row, FindResultModel::NameColumn).data().toString();
    QCOMPARE(names, expected);
    // A section number past the last column means that no indicator is shown; it is turned into
    // the -1 that the data rows use.
    QCOMPARE(header->sortIndicatorSection() < FindResultModel::ColumnCount ? header->sortIndicatorSection() : -1,
             indicator);
    // Sorting only reorders, so all four files must still be there.
    QCOMPARE(child<QLabel>(*form, "findStatus")->text(), QStringLiteral("4 files found."));
}

void FindSearchBoxTest::rowMenuActsOnTheRowClicked_data()
{
    // Compared with the text of the menu entry, so the & of the mnemonic is part of it.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("keyboard"); // the menu key on the current row, not a click
    QTest::newRow("open") << "&Open in browser" << false;
    QTest::newRow("download list") << "Add to &download list" << false;
    QTest::newRow("ftp") << "&FTP" << false;
    QTest::newRow("copy name") << "Copy &name" << false;
    QTest::newRow("copy path") << "Copy &path" << false;
    QTest::newRow("copy name from the keyboard") << "Copy &name" << true;
}

void FindSearchBoxTest::rowMenuActsOnTheRowClicked()
{
    QFETCH(QString, action);
    QFETCH(bool, keyboard);
    QList<FindRow> opened;
    const auto form = shown();
    form->setOpener([&](const FindRow &row) { opened << row; });
    // A known text, so that what an earlier row left in the clipboard can't pass for a copy made
    // here.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClicks(child<QLineEdit>(*form, "findText"), QStringLiteral("zip"));
    QTest::keyClick(child<QLineEdit>(*form, "findText"), Qt::Key_Return);
    QVERIFY(answered(*form));
    auto *table = child<QTableView>(*form, "findResults");
    // Newest first: the second row is vbrun300.zip, the first stays current until the click.
    if (keyboard) {
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Down);
        // Where the desktop puts the menu key's event: the table's own corner.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(2, 2), table->mapToGlobal(QPoint(2, 2)));
        // The point given lies at the table's corner, not on row 1, so the menu has to go by the
        // current row when the keyboard asked for it.
        QApplication::sendEvent(table, &key);
    } else {
        // Below the rows nothing is offered.
        const QPoint below(10, table->viewport()->height() - 2);
        // Makes sure that the point really is below the last row; on a row, the check after it
        // would mean nothing.
        QVERIFY(!table->indexAt(below).isValid());
        QContextMenuEvent empty(QContextMenuEvent::Mouse, below, table->viewport()->mapToGlobal(below));
        QApplication::sendEvent(table->viewport(), &empty);
        QVERIFY(!QApplication::activePopupWidget());
        // A cell of row 1 while row 0 is still current, so a menu that went by the current row
        // would act on the wrong file.
        const QPoint at = table->visualRect(table->model()->index(1, FindResultModel::DateColumn)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &click);
    }
    QMenu *menu = nullptr;
    // The menu is still open after sendEvent has returned, so it can be read and used from here.
    // The extra brackets keep the assignment whole inside the macro.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QAction *chosen = nullptr;
    for (QAction *a : menu->actions())
        if (a->text() == action)
            chosen = a;
    QVERIFY2(chosen, qPrintable(action));
    // The whole row is selected, the row clicked.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().front().row(), 1);
    // One selected index for each column: the full row and nothing else.
    QCOMPARE(table->selectionModel()->selectedIndexes().size(), int(FindResultModel::ColumnCount));
    // Triggering the action from code does not close the menu, so that is done separately; left
    // open, it would still be the active pop-up.
    chosen->trigger();
    menu->close();

    // The keyboard row is checked in the same way as its mouse counterpart, so the ending of its
    // tag is cut off.
    const QString tag = QString(QTest::currentDataTag()).remove(" from the keyboard");
    if (tag == "open") {
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].fileName, QStringLiteral("vbrun300.zip"));
    } else if (tag == "download list") {
        QFile log(fx_->aliases.transferLogFile());
        QTRY_VERIFY(log.exists());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("/ftp/pub/win3/util/vbrun300.zip  Visual Basic runtime library\r\n"));
        // Its source beside it, for Download All, which reads the source's address then.
        QString why;
        const auto logged = readTransferLog(fx_->aliases.transferLogFile(), &why);
        QVERIFY2(logged && logged->size() == 1, qPrintable(why));
        QCOMPARE(logged->front().source.sourceName, QStringLiteral("CICA/Windows"));
        QCOMPARE(logged->front().fileName, QStringLiteral("vbrun300.zip"));
    } else if (tag == "ftp") {
        // The launch may come after trigger has returned, so it is waited for.
        QTRY_COMPARE(scripted_->launcher.launches().size(), 1);
        QCOMPARE(scripted_->launcher.launches()[0].arguments,
                 QStringList{"ftp.cica.indiana.edu:/ftp/pub/win3/util/vbrun300.zip"});
    } else {
        // The two copy actions differ only in this: the bare file name, or the path with the file
        // name at its end.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 tag == "copy name" ? QStringLiteral("vbrun300.zip") : QStringLiteral("/ftp/pub/win3/util/vbrun300.zip"));
    }
    // Only Open may call the opener; the others leave the browser alone.
    if (tag != "open")
        QVERIFY(opened.isEmpty());
}

void FindSearchBoxTest::orderSourceAndSizeAreRemembered()
{
    // Declared outside the block because the first form is destroyed at its end, before the second
    // one is opened.
    QSize chosen;
    {
        const auto form = shown();
        QTest::keyClick(form.get(), Qt::Key_O, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(form.get(), Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Two steps from the entry for all sources: the first reaches CICA, the second SimTel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Differs from the size the window opens with, so a window that remembered nothing would
        // not match.
        chosen = form->size() - QSize(40, 30);
        form->resize(chosen);
        QTRY_COMPARE(form->size(), chosen);
        form->close();
    }
    const auto again = shown();
    QCOMPARE(child<QComboBox>(*again, "findOrder")->currentText(), QStringLiteral("Best matches first"));
    // The entry's data holds the source's name, while its text is the description.
    QCOMPARE(child<QComboBox>(*again, "findSource")->currentData().toString(), simtel);
    QCOMPARE(again->size(), chosen);
    // Reopened, it searches with them.
    QTest::keyClicks(child<QLineEdit>(*again, "findText"), QStringLiteral("zip"));
    QTest::keyClick(child<QLineEdit>(*again, "findText"), Qt::Key_Return);
    QVERIFY(answered(*again));
    // SimTel has one file; all sources together would have given four.
    QCOMPARE(child<QLabel>(*again, "findStatus")->text(), QStringLiteral("1 file found."));
}

void FindSearchBoxTest::maximisedIsRemembered()
{
    QSize normal;
    {
        const auto form = shown();
        normal = form->size();
        form->showMaximized();
        QTRY_VERIFY(form->isMaximized());
        // The state can change before the size does, so both are waited for ahead of the close.
        QTRY_VERIFY(form->size() != normal);
        form->close();
    }
    const auto again = shown();
    QTRY_VERIFY(again->isMaximized());
    // Back from maximised, the size it had before.
    again->showNormal();
    QTRY_COMPARE(again->size(), normal);
}

// Each row spoils one stored key: a number out of range, a text where a number belongs, or a
// source that the catalogue does not have.
void FindSearchBoxTest::oddStoredStateIsDropped_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("unknown order") << "Order" << "7";
    QTest::newRow("order no number") << "Order" << "best";
    QTest::newRow("source gone") << "Source" << "Gone/Away";
    QTest::newRow("size beyond the screen") << "Width" << "99999";
    QTest::newRow("size no number") << "Width" << "wide";
    QTest::newRow("size negative") << "Height" << "-20";
}

void FindSearchBoxTest::oddStoredStateIsDropped()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString settings = fx_->aliases.settingsFile();
    // Usable sizes are stored first and the odd value last, so that it replaces a good one and is
    // the only thing wrong in its row.
    QVERIFY(writeIniKey(settings, "Find", "Width", "700"));
    QVERIFY(writeIniKey(settings, "Find", "Height", "400"));
    QVERIFY(writeIniKey(settings, "Find", key, value));
    // Not shown: the stored state has to be read, and the odd part dropped, while the form is
    // constructed.
    FindForm form(*rt_, config(), nullptr);
    // Both lists are back at their first entry, also in the rows that spoil only the size, since
    // nothing was stored for them there.
    QCOMPARE(child<QComboBox>(form, "findOrder")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(form, "findSource")->currentIndex(), 0);
    const QSize room = form.screen()->availableGeometry().size();
    // Only the limits are checked, not which size takes the place of the odd one: no larger than
    // the free area of the screen here, and above zero below.
    QVERIFY2(form.width() <= room.width() && form.height() <= room.height(),
             qPrintable(QStringLiteral("%1x%2").arg(form.width()).arg(form.height())));
    QVERIFY(form.width() > 0 && form.height() > 0);
}

void FindSearchBoxTest::extraWidthGoesToTheCutColumns()
{
    const auto form = shown();
    auto *table = child<QTableView>(*form, "findResults");
    // Reads the widths at the moment it is called, so the same lambda serves before and after the
    // resize.
    const auto widths = [table] {
        QList<int> w;
        for (int c = 0; c < FindResultModel::ColumnCount; ++c)
            w << table->columnWidth(c);
        return w;
    };
    // A fixed width to start from, so the comparison does not depend on the size the window opens
    // with.
    form->resize(700, 400);
    QTRY_COMPARE(form->width(), 700);
    const QList<int> narrow = widths();
    form->resize(1400, 400);
    QTRY_COMPARE(form->width(), 1400);
    const QList<int> wide = widths();
    QVERIFY2(wide[FindResultModel::CategoryColumn] > narrow[FindResultModel::CategoryColumn], "Category");
    QVERIFY2(wide[FindResultModel::PathColumn] > narrow[FindResultModel::PathColumn], "Path");
    QVERIFY2(wide[FindResultModel::DescriptionColumn] > narrow[FindResultModel::DescriptionColumn], "Description");
    // A date needs no more room than it has, so this column must not take a share of the 700 extra
    // pixels.
    QCOMPARE(wide[FindResultModel::DateColumn], narrow[FindResultModel::DateColumn]);

    // A column the user sized stays as sized.
    table->horizontalHeader()->resizeSection(FindResultModel::CategoryColumn, 50);
    // Another change of width, since that is when the columns are shared out anew; Category is
    // among those that grew above and now has to keep its 50.
    form->resize(1000, 400);
    QTRY_COMPARE(form->width(), 1000);
    QCOMPARE(table->columnWidth(FindResultModel::CategoryColumn), 50);
}

QTEST_MAIN(FindSearchBoxTest)
#include "tst_findsearchbox.moc"
