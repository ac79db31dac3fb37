/*
 * Builds the browser window and turns clicks, keys and menu choices into calls on the session and
 * the commands, then shows the result in the lists. Opening runs in a chain: openBrowser() picks
 * the source, sourceChange() fills the category list, categoryClick() loads the files and
 * makeCurrent() selects one. Commands that act on a file take their row from freshRow(), so the
 * list is brought up to date first. All working state sits in State, which is destroyed before the
 * child widgets. However the dialog is closed, done() saves the layout and closes the session.
 */
#include "BrowserForm.h"

#include "BrowserBottomBand.h"
#include "BrowserCommands.h"
#include "BrowserHelp.h"
#include "BrowserLayout.h"
#include "BrowserSession.h"
#include "BrowserShortcuts.h"
#include "BrowserTopBand.h"
#include "CategoryBand.h"
#include "FileDownloader.h"
#include "FileListView.h"
#include "FileRowMenu.h"
#include "FindForm.h"
#include "Inches.h"
#include "ReportCommand.h"
#include "SearchPrompts.h"

#include "widgets/ClickModifiers.h"
#include "widgets/Eliding.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace tarnwick {

namespace {
// The switch has no default, so a compiler can warn when a new column is left out; the return
// after it covers a value outside the enumeration.
int modelColumn(FileColumn column)
{
    switch (column) {
    case FileColumn::FileName:
        return FileListModel::FileNameColumn;
    case FileColumn::Date:
        return FileListModel::DateColumn;
    case FileColumn::Description:
        return FileListModel::DescriptionColumn;
    }
    return FileListModel::FileNameColumn;
}
} // namespace

struct BrowserForm::State {
    State(Runtime &runtime, const Configuration &config) : session(runtime, config), commands(session)
    {
    }

    // The commands keep a reference to the session, so it must be declared before them: it is then
    // built first and destroyed last.
    BrowserSession session;
    BrowserCommands commands;
    // Filled in the form's constructor, because it needs the finished dialog as its owner.
    std::optional<BoxOwner> boxOwner;
    QtSearchPrompts ownPrompts;
    // Never null: it points to ownPrompts unless setSearchPrompts() puts another in its place.
    SearchPrompts *prompts = &ownPrompts;
    ReportRunner reportRunner;
    std::unique_ptr<ReportCommand> reportCommand;
    // The keys held at the last report click, or what the report shortcut put in their place;
    // runReport() reads both flags.
    bool wasShiftDown = false;
    bool wasControlDown = false;
    // Column of the last search for which a value was entered; runLocateNext() needs it to select
    // the right cell.
    std::optional<FileColumn> searchColumn;
    // The current file's key, noted just before the model resets, as row numbers do not survive a
    // reset.
    std::optional<FileKey> currentBeforeReset;
    FindIndexer *indexer = nullptr;
    // The window deletes itself when closed, and QPointer then turns null, which tells openFind()
    // to make a new one.
    QPointer<FindForm> find;
    FileDownloader *downloader = nullptr;

    BrowserTopBand top;
    QListWidget *categoryList = nullptr;
    QTableView *files = nullptr;
    BrowserLayout *bands = nullptr;
    BrowserBottomBand bottom;
    QStatusBar *statusLine = nullptr;

    int currentRow() const { return files->currentIndex().isValid() ? files->currentIndex().row() : -1; }
    // The current row once the list holds the table as it is now: a command
    // never acts on a file another program removed.
    int freshRow()
    {
        // The refresh can reset the model and move the current row through the handlers set up in
        // the constructor, so the row is read only afterwards.
        session.files().refreshIfChanged();
        return currentRow();
    }
    int currentColumn() const
    {
        return files->currentIndex().isValid() ? files->currentIndex().column() : 0;
    }
};

BrowserForm::BrowserForm(Runtime &runtime, const Configuration &config, QWidget *parent)
    : QDialog(parent), d(std::make_unique<State>(runtime, config))
{
    setObjectName(QStringLiteral("browser"));
    d->boxOwner.emplace(runtime.dialogs, this);
    const Inches in(*this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);
    d->top = BrowserTopBand::build(this, layout, in);
    // The category band shares the window's height with the file list across a handle.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("bandSplitter"));
    // Neither band can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    d->categoryList = buildCategoryBand(splitter, in);
    const FileListView fileList = FileListView::build(splitter, d->session.files(), in);
    d->files = fileList.view;
    // Read afresh behind a click (another program wrote the table): the
    // current file stays current where it is now, or the last row is.
    connect(&d->session.files(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The old rows can still be read at this point. With no current row the key is cleared, so
        // that one from an earlier reset is not used again.
        const std::optional<FileListRow> row = d->session.files().rowAt(d->currentRow());
        d->currentBeforeReset = row ? std::optional<FileKey>(row->key) : std::nullopt;
    });
    // Looks the noted file up by its key, so a file that moved from row 40 to row 42 is current at
    // 42. If it is gone the last row is chosen, and an empty list gets no current row.
    connect(&d->session.files(), &FileListModel::refreshed, this, [this] {
        const int column = FileListModel::FileNameColumn;
        const std::optional<int> row =
            d->currentBeforeReset ? d->session.rowOfFile(*d->currentBeforeReset) : std::nullopt;
        if (row)
            makeCurrent(*row, column);
        else if (const int rows = d->session.files().rowCount(); rows > 0)
            makeCurrent(rows - 1, column);
    });
    splitter->setStretchFactor(0, 1);
    // Height is shared one to three: of 40 extra pixels the file list takes 30.
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    d->bands = new BrowserLayout(this, splitter, d->categoryList, fileList.columns, config.aliases.settingsFile(),
                                 in.y(0.85));
    d->bottom = BrowserBottomBand::build(this, layout, in);

    d->statusLine = new ElidingStatusBar(this);
    d->statusLine->setObjectName(QStringLiteral("statusLine"));
    d->statusLine->setSizeGripEnabled(false);
    layout->addWidget(d->statusLine);
    // The status bar is the connection's context object, so the connection ends when the bar is
    // destroyed.
    connect(&runtime.status, &StatusLine::changed, d->statusLine,
            [this](const QString &text) { d->statusLine->showMessage(text); });

    d->bands->restore(QSize(in.x(6.3) + 8, in.y(4.0)));

    d->files->installEventFilter(this);
    // Tab walks the top band left to right, then the categories and the files.
    const QList<QWidget *> order = d->top.inOrder() << d->categoryList << d->files;
    // Each call links one neighbouring pair, so the pairs must be set in order from the first
    // widget to the last.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    addBrowserHelp(this, d->top, d->categoryList, d->files, d->bottom.frame,
                   [this](const QString &text) { setHelp(text); });
    // The clicked signal does not say which keys were held, so they are recorded here for
    // runReport().
    auto *clicks = new ClickModifiers(
        [this](QAbstractButton *, Qt::KeyboardModifiers keys) {
            d->wasShiftDown = keys.testFlag(Qt::ShiftModifier);
            d->wasControlDown = keys.testFlag(Qt::ControlModifier);
        },
        this);
    clicks->watch(d->top.reportButton);

    // An index of -1 means the field has no choice, and no source is loaded for it.
    connect(d->top.sourceField, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            sourceChange(d->top.sourceField->itemText(index));
    });
    // itemClicked comes only from the user. Code that changes the current item has to call
    // categoryClick() itself, as sourceChange() and showFile() do.
    connect(d->categoryList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { categoryClick(item ? item->text() : QString()); });
    connect(d->top.search, &QToolButton::clicked, this, [this] { runSearch(); });
    // The column stays as it was; only the row moves.
    connect(d->top.previousNew, &QToolButton::clicked, this, [this] {
        if (const std::optional<int> row = d->commands.previousNew(d->freshRow()))
            makeCurrent(*row, d->currentColumn());
    });
    connect(d->top.log, &QToolButton::clicked, this, [this] { d->commands.addToDownloadList(d->freshRow()); });
    connect(d->top.log1, &QToolButton::clicked, this, [this] { d->commands.ftpFetch(d->freshRow()); });
    d->downloader = new FileDownloader(runtime, d->session.boxes(), this);
    // One action serves both the row menu and the shortcut.
    const auto download = [this] { d->commands.download(*d->downloader, d->freshRow()); };
    new FileRowMenu(d->files, {[this] { d->commands.addToDownloadList(d->freshRow()); },
                               [this] { d->commands.ftpFetch(d->freshRow()); }, download});
    connect(d->top.reportButton, &QToolButton::clicked, this, [this] { runReport(); });
    connect(d->top.ok, &QToolButton::clicked, this, &QDialog::accept);

    addBrowserShortcuts(this, {[this] { runLocateNext(); },
                               [this](bool allFiles) {
                                   // The shortcut fills in the flags itself. Clearing the Control
                                   // flag keeps an earlier Ctrl+click from affecting this report.
                                   d->wasShiftDown = allFiles;
                                   d->wasControlDown = false;
                                   runReport();
                               },
                               [this] { openFind(); }, download});
    d->ownPrompts.setFindInCatalogue([this] { openFind(); });

    // The default runner makes its command at the first report and keeps it for later ones. A
    // runner set from outside replaces it.
    d->reportRunner = [this](const ReportRequest &request, QWidget *window) {
        if (!d->reportCommand)
            d->reportCommand = std::make_unique<ReportCommand>(
                d->session.runtime(), d->session.config(), d->session.catalogue());
        d->reportCommand->run(request, window);
    };
}

BrowserForm::~BrowserForm()
{
    // The find window has no parent to delete it, and its opener calls back into this form, so it
    // must go first. Deleting a null pointer does nothing.
    delete d->find;
    // The model belongs to the session inside State, which is destroyed before the child widgets,
    // so the view lets go of it here.
    d->files->setModel(nullptr);
}

void BrowserForm::setReportRunner(ReportRunner runner)
{
    // An empty runner turns the report button into a no-op, as runReport() tests for it.
    d->reportRunner = std::move(runner);
}

void BrowserForm::setSearchPrompts(SearchPrompts *prompts)
{
    // Null brings back the form's own prompts. The pointer is not owned, so the object must
    // outlive its use here.
    d->prompts = prompts ? prompts : &d->ownPrompts;
}

void BrowserForm::setFindIndexer(FindIndexer *indexer)
{
    // Passed on when a find window is created; one that is already open keeps the indexer it was
    // given.
    d->indexer = indexer;
}

FindForm *BrowserForm::findWindow() const
{
    return d->find;
}

FileDownloader *BrowserForm::downloader() const
{
    return d->downloader;
}

void BrowserForm::openFind()
{
    if (!d->find) {
        // A window of its own, not a child: a window manager keeps a child
        // above its parent, so the browser could never be raised to show
        // the file a result opens. The browser closes it.
        d->find = new FindForm(d->session.runtime(), d->session.config(), d->indexer);
        d->find->setAttribute(Qt::WA_DeleteOnClose);
        d->find->setOpener([this](const FindRow &row) {
            showFile(row);
            raise();
            activateWindow();
        });
    }
    d->find->show();
    d->find->raise();
    d->find->activateWindow();
}

// Goes from source to category to file, since each lookup depends on the step before. A miss beeps
// and returns false, but steps already taken stay: if only the file is missing, its category is
// still shown.
bool BrowserForm::showFile(const FindRow &row)
{
    const std::optional<QString> description = d->session.descriptionOf(row.sourceName);
    if (!description) {
        d->session.runtime().sound.beep();
        return false;
    }
    // Skipped when the source is already shown, because a change would reload the categories and
    // open the first one.
    if (d->session.sourceName() != row.sourceName)
        sourceChange(*description);
    const std::optional<QString> category = d->session.categoryWithPath(row.pathName);
    if (!category) {
        d->session.runtime().sound.beep();
        return false;
    }
    const QList<QListWidgetItem *> items = d->categoryList->findItems(*category, Qt::MatchExactly);
    if (!items.isEmpty())
        d->categoryList->setCurrentItem(items.front());
    // Setting the current item sends no click signal, so the category is loaded explicitly.
    categoryClick(*category);
    // Row numbers belong to the shown category, so the file is looked up only after that category
    // is loaded.
    const std::optional<int> file = d->session.rowOfFile({row.date, row.fileName});
    if (!file) {
        d->session.runtime().sound.beep();
        return false;
    }
    // Replaces the last row, which categoryClick() has just made current.
    makeCurrent(*file, FileListModel::FileNameColumn);
    d->files->setFocus();
    return true;
}

bool BrowserForm::wasShiftDown() const
{
    return d->wasShiftDown;
}

bool BrowserForm::wasControlDown() const
{
    return d->wasControlDown;
}

bool BrowserForm::openBrowser()
{
    // Shown first, so that the opening's boxes stand over the browser.
    if (!isVisible())
        show();
    // The settings library is linked into the program, so it cannot fail to
    // load: the 100 Hz tone and the "Warning" box of a failed call never come.
    d->session.open();
    {
        // Adding entries to an empty box makes the first one current. Unblocked, that would call
        // sourceChange() before the wanted source is known.
        const QSignalBlocker blocker(d->top.sourceField);
        d->top.sourceField->clear();
        d->top.sourceField->addItems(d->session.sourceDescriptions());
    }
    const QString description = d->session.sourceDescription();
    if (description.isEmpty()) {
        d->session.boxes().noSourceInSettings();
        // reject() ends in done(), so the session opened above is closed on this path too.
        reject();
        return false;
    }
    sourceChange(description);
    return true;
}

void BrowserForm::sourceChange(const QString &description)
{
    // Without a list of names the change is dropped, and the widgets go on showing what they did.
    const std::optional<QStringList> names = d->session.changeSource(description);
    if (!names)
        return;
    {
        // The field names the source whose categories are listed; the title
        // stays the caller's.
        const QSignalBlocker blocker(d->top.sourceField);
        const auto &record = d->session.sourceRecord();
        // Signals are blocked because setting the index would otherwise call this method again.
        // Without a record the index is -1 and the field is blank.
        d->top.sourceField->setCurrentIndex(
            record ? d->top.sourceField->findText(record->sourceDescription, Qt::MatchExactly) : -1);
    }
    // With updates off, clearing and refilling show as one repaint.
    d->categoryList->setUpdatesEnabled(false);
    d->categoryList->clear();
    d->categoryList->addItems(*names);
    d->categoryList->setUpdatesEnabled(true);
    // Stays empty when the source has no categories; categoryClick() then sees the empty list and
    // shows the box.
    QString first;
    if (d->categoryList->count() > 0) {
        d->categoryList->setCurrentRow(0);
        first = d->categoryList->item(0)->text();
    }
    categoryClick(first);
}

void BrowserForm::categoryClick(const QString &categoryName)
{
    if (d->categoryList->count() == 0) {
        // A CTGRY.DB that is there but cannot be read is not an empty one.
        const QString unread = d->session.categoriesError();
        if (unread.isEmpty())
            d->session.boxes().noCategories();
        else
            d->session.boxes().categoriesUnreadable(unread);
        return;
    }
    if (!d->session.showCategory(categoryName))
        return;
    // Dereferenced without a test: this relies on showCategory() having set the category when it
    // returns true.
    const CategoryRecord &shown = *d->session.shownCategory();
    d->bottom.showCategory(shown.pathName, shown.dateTimeModified);
    // The last file becomes current: with 12 files that is row 11. An empty category gets no
    // current row.
    const int rows = d->session.files().rowCount();
    if (rows > 0)
        makeCurrent(rows - 1, FileListModel::FileNameColumn);
}

// The row must belong to the list as it is loaded now, so callers take it from a refresh or a
// lookup just made.
void BrowserForm::makeCurrent(int row, int column)
{
    const QModelIndex index = d->session.files().index(row, column);
    d->files->setCurrentIndex(index);
    d->files->scrollTo(index);
}

void BrowserForm::runSearch()
{
    // The column choice opens at the pointer if it is over the button, otherwise, as after a key
    // press, at the button's lower left corner.
    const QPoint where = d->top.search->underMouse()
        ? QCursor::pos()
        : d->top.search->mapToGlobal(d->top.search->rect().bottomLeft());
    const std::optional<FileColumn> column = d->prompts->chooseColumn(this, where);
    if (!column)
        return;
    // The cell moves to the chosen column before the value is asked for, and stays there if the
    // user then cancels.
    const int row = d->freshRow();
    if (row >= 0)
        makeCurrent(row, modelColumn(*column));
    d->files->setFocus();
    const std::optional<QString> value = d->prompts->askValue(this, columnTitle(*column));
    if (!value)
        return;
    // Set only once a value is entered, so a cancelled prompt leaves the column and the value of
    // the previous search paired for Ctrl-A.
    d->searchColumn = column;
    if (const std::optional<int> found = d->commands.locate(*column, *value))
        makeCurrent(*found, modelColumn(*column));
}

void BrowserForm::runLocateNext()
{
    // Before the first search the key does nothing, not even beep.
    if (!d->searchColumn)
        return;
    if (const std::optional<int> found = d->commands.locateNext(d->freshRow()))
        makeCurrent(*found, modelColumn(*d->searchColumn));
}

void BrowserForm::runReport()
{
    // The category is read from the list and may be empty; the source comes from the session, not
    // from the field's text.
    const QListWidgetItem *current = d->categoryList->currentItem();
    const ReportRequest request{d->session.sourceName(), current ? current->text() : QString(),
                                d->wasShiftDown, d->wasControlDown};
    if (d->reportRunner)
        d->reportRunner(request, this);
}

// Accepting and rejecting both end here. The find window goes first, the layout is saved while the
// window is still up, and the base class closes the dialog last.
void BrowserForm::done(int result)
{
    if (d->find)
        d->find->close();
    d->bands->save();
    d->session.close();
    // What the browser said is about the browser: the menu's line starts blank.
    d->session.runtime().status.clear();
    QDialog::done(result);
}

void BrowserForm::setHelp(const QString &text)
{
    // The label's size is fixed for the longest help text, so a change of text does not move the
    // layout.
    d->bottom.helpText->setText(text);
}

bool BrowserForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->files && event->type() == QEvent::KeyPress) {
        // Ctrl+Tab leaves the list as well, as it leaves any control that keeps Tab.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift+Tab may arrive as Backtab or as Tab with Shift, so both are accepted.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && key->modifiers().testFlag(Qt::ControlModifier)) {
            // Ctrl+Tab gives true and moves on; with Shift added, either form of the key gives
            // false and moves back.
            focusNextPrevChild(key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
            // The key ends here, so the table does not move its current cell as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
