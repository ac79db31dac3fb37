#include "BrowserForm.h"

#include "BrowserCommands.h"
#include "BrowserLayout.h"
#include "BrowserSession.h"
#include "ButtonIcons.h"
#include "FileColumns.h"
#include "FileRowMenu.h"
#include "FindForm.h"
#include "HelpTexts.h"
#include "ReportCommand.h"
#include "SearchPrompts.h"

#include "widgets/ClickModifiers.h"
#include "widgets/Eliding.h"
#include "widgets/HoverHelp.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tarnwick {

namespace {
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

const QString categoryCaption = QStringLiteral(
    "Category: \nSelect from this list.  Click on item to display file list.");
} // namespace

struct BrowserForm::State {
    State(Runtime &runtime, const Configuration &config) : session(runtime, config), commands(session)
    {
    }

    BrowserSession session;
    BrowserCommands commands;
    std::optional<BoxOwner> boxOwner;
    QtSearchPrompts ownPrompts;
    SearchPrompts *prompts = &ownPrompts;
    ReportRunner reportRunner;
    std::unique_ptr<ReportCommand> reportCommand;
    bool wasShiftDown = false;
    bool wasControlDown = false;
    std::optional<FileColumn> searchColumn;
    std::optional<FileKey> currentBeforeReset;
    FindIndexer *indexer = nullptr;
    QPointer<FindForm> find;

    QComboBox *sourceField = nullptr;
    QToolButton *search = nullptr;
    QToolButton *previousNew = nullptr;
    QToolButton *log = nullptr;
    QToolButton *log1 = nullptr;
    QToolButton *reportButton = nullptr;
    QToolButton *ok = nullptr;
    QListWidget *categoryList = nullptr;
    QTableView *files = nullptr;
    BrowserLayout *bands = nullptr;
    QFrame *bottomBand = nullptr;
    QLineEdit *pathName = nullptr;
    QLineEdit *dateTimeModified = nullptr;
    QLabel *helpText = nullptr;
    QStatusBar *statusLine = nullptr;
    int inchX = 96;
    int inchY = 96;

    int currentRow() const { return files->currentIndex().isValid() ? files->currentIndex().row() : -1; }
    // The current row once the list holds the table as it is now: a command
    // never acts on a file another program removed.
    int freshRow()
    {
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
    d->inchX = logicalDpiX();
    d->inchY = logicalDpiY();
    const auto inX = [this](double inches) { return qRound(inches * d->inchX); };
    const auto inY = [this](double inches) { return qRound(inches * d->inchY); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(4);

    // Top band: the source field and the six picture buttons.
    auto *top = new QHBoxLayout;
    d->sourceField = new QComboBox(this);
    d->sourceField->setObjectName(QStringLiteral("theSourceDescription"));
    d->sourceField->setAccessibleName(QStringLiteral("Source"));
    d->sourceField->setFixedWidth(inX(3.5));
    top->addWidget(d->sourceField);
    top->addSpacing(inX(0.15));
    // `keys` presses the button; the report's keys are its own (see below).
    const auto button = [&](const char *name, const QPixmap &picture, const QString &caption,
                            const QKeySequence &keys) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(QIcon(picture));
        b->setIconSize(QSize(icons::size, icons::size));
        b->setFixedSize(inX(0.31), inX(0.31));
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAccessibleName(caption);
        b->setShortcut(keys);
        b->setToolTip(QStringLiteral("%1 (%2)").arg(caption, keys.toString(QKeySequence::NativeText)));
        top->addWidget(b);
        return b;
    };
    d->search = button("Search", icons::search(), QStringLiteral("Search"), QKeySequence(Qt::CTRL | Qt::Key_F));
    d->previousNew = button("previousNew", icons::previousNew(), QStringLiteral("Previous new"),
                            QKeySequence(Qt::CTRL | Qt::Key_P));
    d->log = button("log", icons::log(), QStringLiteral("Add to download list"),
                    QKeySequence(Qt::CTRL | Qt::Key_D));
    d->log1 = button("log1", icons::ftp(), QStringLiteral("FTP"), QKeySequence(Qt::CTRL | Qt::Key_T));
    d->reportButton = button("reportButton", icons::report(), QStringLiteral("Report"), QKeySequence());
    d->reportButton->setToolTip(QStringLiteral(
        "Report of the category's new files (Ctrl+R; Ctrl+Shift+R: all files).\n"
        "Ctrl+Click prints; Shift+Click shows all files; Ctrl+Shift+Click prints all files."));
    d->ok = button("OK", icons::close(), QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W));
    top->addStretch();
    layout->addLayout(top);

    // Second band: the caption and the category list; it shares the window's
    // height with the file list across a handle.
    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("bandSplitter"));
    splitter->setChildrenCollapsible(false);
    auto *categoryBand = new QWidget(splitter);
    categoryBand->setObjectName(QStringLiteral("categoryBand"));
    auto *second = new QHBoxLayout(categoryBand);
    second->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(categoryCaption, categoryBand);
    caption->setObjectName(QStringLiteral("categoryCaption"));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    caption->setFixedSize(inX(1.25), inY(0.8));
    second->addWidget(caption);
    d->categoryList = new QListWidget(categoryBand);
    d->categoryList->setObjectName(QStringLiteral("Category_List"));
    d->categoryList->setAccessibleName(QStringLiteral("Categories"));
    d->categoryList->setMinimumWidth(inX(4.6));
    d->categoryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // long names are shortened
    d->categoryList->setSelectionMode(QAbstractItemView::SingleSelection);
    d->categoryList->setItemDelegate(new ElidingItemDelegate(d->categoryList));
    // Every item is one line of the same font: the list lays out tens of
    // thousands of categories without measuring each name.
    d->categoryList->setUniformItemSizes(true);
    caption->setBuddy(d->categoryList);
    second->addWidget(d->categoryList, 1);
    second->setAlignment(caption, Qt::AlignTop);

    // Third band: the file list.
    d->files = new QTableView(splitter);
    d->files->setObjectName(QStringLiteral("FILES"));
    d->files->setAccessibleName(QStringLiteral("Files"));
    d->files->setModel(&d->session.files());
    // About 2.2 in at the start; less when the category list is given more rows.
    d->files->setMinimumSize(inX(6.3), inY(1.2));
    d->files->setSelectionMode(QAbstractItemView::SingleSelection);
    d->files->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->files->setWordWrap(false);
    // Tab and Shift+Tab leave the list; the arrows move inside it.
    d->files->setTabKeyNavigation(false);
    d->files->setAlternatingRowColors(false);
    d->files->verticalHeader()->hide();
    d->files->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    d->files->verticalHeader()->setDefaultSectionSize(d->files->fontMetrics().height() + 4);
    d->files->horizontalHeader()->setStretchLastSection(false);
    d->files->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto *cells = new ElidingItemDelegate(d->files);
    cells->setElideMode(FileListModel::FileNameColumn, Qt::ElideMiddle);
    d->files->setItemDelegate(cells);
    auto *columns = new FileColumns(d->files, {inX(1.11), inX(0.71), 0, inX(1.5)});
    // Read afresh behind a click (another program wrote the table): the
    // current file stays current where it is now, or the last row is.
    connect(&d->session.files(), &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const std::optional<FileListRow> row = d->session.files().rowAt(d->currentRow());
        d->currentBeforeReset = row ? std::optional<FileKey>(row->key) : std::nullopt;
    });
    connect(&d->session.files(), &FileListModel::refreshed, this, [this] {
        const int column = FileListModel::FileNameColumn;
        const std::optional<int> row =
            d->currentBeforeReset ? d->session.rowOfFile(*d->currentBeforeReset) : std::nullopt;
        if (row)
            makeCurrent(*row, column);
        else if (const int rows = d->session.files().rowCount(); rows > 0)
            makeCurrent(rows - 1, column);
    });
    d->files->viewport()->setMouseTracking(true);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);
    d->bands = new BrowserLayout(this, splitter, d->categoryList, columns, config.aliases.settingsFile(),
                                 inY(0.85));

    // Bottom band: the shown category's path and time, and the help line.
    d->bottomBand = new QFrame(this);
    d->bottomBand->setObjectName(QStringLiteral("bottomBand"));
    d->bottomBand->setFrameShape(QFrame::StyledPanel);
    auto *bottom = new QGridLayout(d->bottomBand);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->setVerticalSpacing(2);
    const auto field = [&](const char *name, const QString &label, int row) {
        auto *edit = new ElidingLineEdit(d->bottomBand);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setAccessibleName(label.trimmed());
        auto *text = new QLabel(label, d->bottomBand);
        text->setBuddy(edit);
        bottom->addWidget(text, row, 0);
        bottom->addWidget(edit, row, 1);
        return edit;
    };
    d->pathName = field("Path_Name", QStringLiteral("Path Name : "), 0);
    d->dateTimeModified = field("Date_Time_Modified", QStringLiteral("Last Modified : "), 1);
    d->helpText = new QLabel(d->bottomBand);
    d->helpText->setObjectName(QStringLiteral("helpText"));
    d->helpText->setWordWrap(true);
    d->helpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    d->helpText->setFrameShape(QFrame::Panel);
    d->helpText->setFrameShadow(QFrame::Sunken);
    {
        // Two lines of text in a smaller face; tall enough for the longest
        // text wrapped to the field's width, so nothing is cut off.
        QFont font = d->helpText->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        d->helpText->setFont(font);
        const int width = inX(3.7);
        const int inner = width - 2 * d->helpText->frameWidth() - 4;
        int height = 2 * d->helpText->fontMetrics().lineSpacing();
        for (const QString &text : help::all())
            height = std::max(height, d->helpText->fontMetrics()
                                          .boundingRect(QRect(0, 0, inner, 1000), Qt::TextWordWrap, text)
                                          .height());
        d->helpText->setFixedSize(width, height + 2 * d->helpText->frameWidth() + 2);
    }
    bottom->addWidget(d->helpText, 0, 2, 2, 1);
    bottom->setColumnStretch(1, 1);
    layout->addWidget(d->bottomBand);

    d->statusLine = new ElidingStatusBar(this);
    d->statusLine->setObjectName(QStringLiteral("statusLine"));
    d->statusLine->setSizeGripEnabled(false);
    layout->addWidget(d->statusLine);
    connect(&runtime.status, &StatusLine::changed, d->statusLine,
            [this](const QString &text) { d->statusLine->showMessage(text); });

    d->bands->restore(QSize(inX(6.3) + 8, inY(4.0)));

    d->files->installEventFilter(this);
    // Tab walks the top band left to right, then the categories and the files.
    QWidget *const order[] = {d->sourceField, d->search, d->previousNew, d->log, d->log1,
                              d->reportButton, d->ok, d->categoryList, d->files};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    auto *help = new HoverHelp([this](const QString &text) { setHelp(text); }, this);
    help->add(d->bottomBand, help::bottomBand());
    help->add(d->sourceField, help::sourceDescription());
    help->add(d->categoryList, help::categoryList());
    help->add(d->search, help::search());
    help->add(d->previousNew, help::previousNew());
    help->add(d->log, help::log());
    help->add(d->log1, help::log1());
    help->add(d->reportButton, help::reportButton());
    help->add(d->ok, help::ok());
    const auto columnHelp = [](int column) -> std::optional<QString> {
        switch (column) {
        case FileListModel::FileNameColumn:
            return help::fileName();
        case FileListModel::DateColumn:
            return help::date();
        case FileListModel::DescriptionColumn:
            return help::description();
        default:
            return std::nullopt; // Seen In Last Upload and the empty area have no help text
        }
    };
    help->addParts(d->files->viewport(), [this, columnHelp](QPoint position) {
        return columnHelp(d->files->indexAt(position).column());
    });
    help->addFocus(d->files, [this, columnHelp] { return columnHelp(d->currentColumn()); });
    connect(d->files->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, columnHelp](const QModelIndex &current) {
                if (d->files->hasFocus() && current.isValid()) {
                    if (const std::optional<QString> text = columnHelp(current.column()))
                        setHelp(*text);
                }
            });
    auto *clicks = new ClickModifiers(
        [this](QAbstractButton *, Qt::KeyboardModifiers keys) {
            d->wasShiftDown = keys.testFlag(Qt::ShiftModifier);
            d->wasControlDown = keys.testFlag(Qt::ControlModifier);
        },
        this);
    clicks->watch(d->reportButton);

    connect(d->sourceField, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            sourceChange(d->sourceField->itemText(index));
    });
    connect(d->categoryList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { categoryClick(item ? item->text() : QString()); });
    connect(d->search, &QToolButton::clicked, this, [this] { runSearch(); });
    connect(d->previousNew, &QToolButton::clicked, this, [this] {
        if (const std::optional<int> row = d->commands.previousNew(d->freshRow()))
            makeCurrent(*row, d->currentColumn());
    });
    connect(d->log, &QToolButton::clicked, this,
            [this] { d->commands.addToDownloadList(d->freshRow()); });
    connect(d->log1, &QToolButton::clicked, this, [this] { d->commands.ftpFetch(d->freshRow()); });
    new FileRowMenu(d->files, {[this] { d->commands.addToDownloadList(d->freshRow()); },
                               [this] { d->commands.ftpFetch(d->freshRow()); }});
    connect(d->reportButton, &QToolButton::clicked, this, [this] { runReport(); });
    connect(d->ok, &QToolButton::clicked, this, &QDialog::accept);

    auto *locateNext = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    locateNext->setObjectName(QStringLiteral("locateNext"));
    connect(locateNext, &QShortcut::activated, this, [this] { runLocateNext(); });
    const auto reportKeys = [this](const QKeySequence &keys, bool allFiles) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this, allFiles] {
            d->wasShiftDown = allFiles;
            d->wasControlDown = false;
            runReport();
        });
    };
    reportKeys(QKeySequence(Qt::CTRL | Qt::Key_R), false);
    reportKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), true);
    auto *findKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    findKeys->setObjectName(QStringLiteral("findInCatalogueKeys"));
    connect(findKeys, &QShortcut::activated, this, [this] { openFind(); });
    d->ownPrompts.setFindInCatalogue([this] { openFind(); });

    d->reportRunner = [this](const ReportRequest &request, QWidget *window) {
        if (!d->reportCommand)
            d->reportCommand = std::make_unique<ReportCommand>(
                d->session.runtime(), d->session.config(), d->session.catalogue());
        d->reportCommand->run(request, window);
    };
}

BrowserForm::~BrowserForm()
{
    delete d->find;
    d->files->setModel(nullptr);
}

void BrowserForm::setReportRunner(ReportRunner runner)
{
    d->reportRunner = std::move(runner);
}

void BrowserForm::setSearchPrompts(SearchPrompts *prompts)
{
    d->prompts = prompts ? prompts : &d->ownPrompts;
}

void BrowserForm::setFindIndexer(FindIndexer *indexer)
{
    d->indexer = indexer;
}

FindForm *BrowserForm::findWindow() const
{
    return d->find;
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

bool BrowserForm::showFile(const FindRow &row)
{
    const std::optional<QString> description = d->session.descriptionOf(row.sourceName);
    if (!description) {
        d->session.runtime().sound.beep();
        return false;
    }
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
    categoryClick(*category);
    const std::optional<int> file = d->session.rowOfFile({row.date, row.fileName});
    if (!file) {
        d->session.runtime().sound.beep();
        return false;
    }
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
        const QSignalBlocker blocker(d->sourceField);
        d->sourceField->clear();
        d->sourceField->addItems(d->session.sourceDescriptions());
    }
    const QString description = d->session.sourceDescription();
    if (description.isEmpty()) {
        d->session.boxes().noSourceInSettings();
        reject();
        return false;
    }
    sourceChange(description);
    return true;
}

void BrowserForm::sourceChange(const QString &description)
{
    const std::optional<QStringList> names = d->session.changeSource(description);
    if (!names)
        return;
    {
        // The field names the source whose categories are listed; the title
        // stays the caller's.
        const QSignalBlocker blocker(d->sourceField);
        const auto &record = d->session.sourceRecord();
        d->sourceField->setCurrentIndex(
            record ? d->sourceField->findText(record->sourceDescription, Qt::MatchExactly) : -1);
    }
    d->categoryList->setUpdatesEnabled(false);
    d->categoryList->clear();
    d->categoryList->addItems(*names);
    d->categoryList->setUpdatesEnabled(true);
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
    const CategoryRecord &shown = *d->session.shownCategory();
    d->pathName->setText(shown.pathName);
    d->pathName->setCursorPosition(0);
    d->dateTimeModified->setText(shown.dateTimeModified);
    d->dateTimeModified->setCursorPosition(0);
    const int rows = d->session.files().rowCount();
    if (rows > 0)
        makeCurrent(rows - 1, FileListModel::FileNameColumn);
}

void BrowserForm::makeCurrent(int row, int column)
{
    const QModelIndex index = d->session.files().index(row, column);
    d->files->setCurrentIndex(index);
    d->files->scrollTo(index);
}

void BrowserForm::runSearch()
{
    const QPoint where = d->search->underMouse()
        ? QCursor::pos()
        : d->search->mapToGlobal(d->search->rect().bottomLeft());
    const std::optional<FileColumn> column = d->prompts->chooseColumn(this, where);
    if (!column)
        return;
    const int row = d->freshRow();
    if (row >= 0)
        makeCurrent(row, modelColumn(*column));
    d->files->setFocus();
    const std::optional<QString> value = d->prompts->askValue(this, columnTitle(*column));
    if (!value)
        return;
    d->searchColumn = column;
    if (const std::optional<int> found = d->commands.locate(*column, *value))
        makeCurrent(*found, modelColumn(*column));
}

void BrowserForm::runLocateNext()
{
    if (!d->searchColumn)
        return;
    if (const std::optional<int> found = d->commands.locateNext(d->freshRow()))
        makeCurrent(*found, modelColumn(*d->searchColumn));
}

void BrowserForm::runReport()
{
    const QListWidgetItem *current = d->categoryList->currentItem();
    const ReportRequest request{d->session.sourceName(), current ? current->text() : QString(),
                                d->wasShiftDown, d->wasControlDown};
    if (d->reportRunner)
        d->reportRunner(request, this);
}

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
    d->helpText->setText(text);
}

bool BrowserForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->files && event->type() == QEvent::KeyPress) {
        // Ctrl+Tab leaves the list as well, as it leaves any control that keeps Tab.
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && key->modifiers().testFlag(Qt::ControlModifier)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tarnwick
