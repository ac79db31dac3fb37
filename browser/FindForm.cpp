/*
 * Shows the Find in Catalogue window and runs its searches on a worker, so typing stays fluid.
 * Every change to a field ends in runSearch(), which prepares the request, hands it to the worker
 * and remembers the search's number in pending_; answered() drops answers with another number and
 * fills the table and the status line from the right one. FTP works the same way in two steps,
 * with the row kept in ftpRow_ until its source's address arrives. The order, source and window
 * size are read from the settings file at the start and written back as they change or the window
 * hides.
 */
#include "FindForm.h"

#include "ButtonIcons.h"
#include "FindCommands.h"
#include "FindHighlight.h"
#include "FindResultModel.h"
#include "FindWindowState.h"
#include "PictureButton.h"
#include "FindWorker.h"

#include "catalogue/FindIndexer.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {

// Builds the widgets, restores the saved state and only then connects the signals. The order
// matters: connected earlier, the restored order and source would be written back and would start
// searches.
FindForm::FindForm(Runtime &runtime, const Configuration &config, FindIndexer *indexer, QWidget *parent)
    : QDialog(parent), commands_(std::make_unique<FindCommands>(runtime, config, indexer)),
      worker_(std::make_unique<FindWorker>(config.aliases)),
      model_(std::make_unique<FindResultModel>(*worker_)),
      settingsFile_(config.aliases.settingsFile())
{
    setObjectName(QStringLiteral("findInCatalogue"));
    setWindowTitle(QStringLiteral("Find in Catalogue"));
    // Sizes are worked out from the logical inch so that they follow the display's scale: at 96
    // dots the date fields are at most 120 wide.
    const int inch = logicalDpiX();

    auto *layout = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    const auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("findText"));
    text_->setPlaceholderText(QStringLiteral("words, word*, \"words in a row\", part of a file name"));
    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("findSource"));
    // A long description must not push the window wider than a small screen.
    source_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    source_->setMinimumContentsLength(14);
    source_->addItem(QStringLiteral("All sources"), QString());
    const QStringList names = commands_->sourceNames();
    const QStringList descriptions = commands_->sourceDescriptions();
    // The user sees the description; the name travels as item data, which runSearch() and
    // restoreState() use. The first entry carries an empty name for all sources.
    for (qsizetype i = 0; i < names.size(); ++i)
        source_->addItem(descriptions.value(i), names[i]);
    onlyNew_ = new QCheckBox(QStringLiteral("Only &new files"), this);
    onlyNew_->setObjectName(QStringLiteral("onlyNew"));
    from_ = new QLineEdit(this);
    from_->setObjectName(QStringLiteral("fromDate"));
    to_ = new QLineEdit(this);
    to_->setObjectName(QStringLiteral("toDate"));
    for (QLineEdit *date : {from_, to_}) {
        date->setPlaceholderText(QStringLiteral("any date"));
        date->setMaximumWidth(inch * 5 / 4);
    }
    order_ = new QComboBox(this);
    order_->setObjectName(QStringLiteral("findOrder"));
    // The positions have a meaning: runSearch() takes index 1 as best matches first, and the index
    // itself is what the settings file stores.
    order_->addItems({QStringLiteral("Newest first"), QStringLiteral("Best matches first")});
    auto *find = new QPushButton(QStringLiteral("Find"), this);
    find->setObjectName(QStringLiteral("findButton"));
    // Buttons in a dialog react to Enter by default. The fields already search on returnPressed,
    // so Enter would otherwise search twice.
    find->setAutoDefault(false);

    fields->addWidget(label(QStringLiteral("&Find:"), text_), 0, 0);
    fields->addWidget(text_, 0, 1, 1, 5);
    fields->addWidget(find, 0, 6);
    fields->addWidget(label(QStringLiteral("&Source:"), source_), 1, 0);
    fields->addWidget(source_, 1, 1);
    fields->addWidget(label(QStringLiteral("F&rom:"), from_), 1, 2);
    fields->addWidget(from_, 1, 3);
    fields->addWidget(label(QStringLiteral("&To:"), to_), 1, 4);
    fields->addWidget(to_, 1, 5);
    fields->addWidget(onlyNew_, 2, 1);
    fields->addWidget(label(QStringLiteral("&Order:"), order_), 2, 2);
    fields->addWidget(order_, 2, 3, 1, 3);
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("findResults"));
    table_->setAccessibleName(QStringLiteral("Files found"));
    table_->setModel(model_.get());
    table_->setItemDelegate(new FindHighlightDelegate(table_));
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(FindResultModel::SourceColumn, inch);
    table_->setColumnWidth(FindResultModel::CategoryColumn, inch * 5 / 4);
    table_->setColumnWidth(FindResultModel::PathColumn, inch * 7 / 5);
    table_->setColumnWidth(FindResultModel::NameColumn, inch * 11 / 10);
    table_->setColumnWidth(FindResultModel::DateColumn, inch);
    // Both are watched: key and menu-key events reach the table, while resizes that matter for the
    // columns are the viewport's.
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);
    layout->addWidget(table_, 1);

    auto *bottom = new QHBoxLayout;
    const auto button = [&](const char *name, const QPixmap &picture, const QString &caption,
                            const QKeySequence &keys) {
        QToolButton *b = pictureButton(this, name, picture, caption, keys);
        bottom->addWidget(b);
        return b;
    };
    log_ = button("log", icons::log(), QStringLiteral("Add to download list"), QKeySequence(Qt::CTRL | Qt::Key_D));
    ftp_ = button("log1", icons::ftp(), QStringLiteral("FTP"), QKeySequence(Qt::CTRL | Qt::Key_T));
    status_ = new QLabel(FindCommands::emptyQueryText(), this);
    status_->setObjectName(QStringLiteral("findStatus"));
    status_->setWordWrap(true);
    bottom->addWidget(status_, 1);
    layout->addLayout(bottom);
    // The default size, 816 by 480 at 96 dots an inch; restoreState() replaces or limits it.
    resize(inch * 17 / 2, inch * 5);
    restoreState();

    typing_ = new QTimer(this);
    typing_->setObjectName(QStringLiteral("findTypingPause"));
    // Single shot, and start() begins the wait anew at each edit, so one search runs after the
    // typing pauses rather than one per letter. Enter does not wait.
    typing_->setSingleShot(true);
    typing_->setInterval(typingPause);
    connect(typing_, &QTimer::timeout, this, &FindForm::runSearch);
    for (QLineEdit *field : {text_, from_, to_}) {
        connect(field, &QLineEdit::returnPressed, this, &FindForm::runSearch);
        // textEdited comes only from the user's typing, not from text set by the program.
        connect(field, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
    }
    connect(onlyNew_, &QCheckBox::toggled, this, &FindForm::runSearch);
    connect(source_, &QComboBox::currentIndexChanged, this, [this] {
        FindWindowState::writeSource(settingsFile_, source_->currentData().toString());
        runSearch();
    });
    connect(order_, &QComboBox::currentIndexChanged, this, [this](int order) {
        FindWindowState::writeOrder(settingsFile_, order);
        // Chosen again, the Order takes over from a column's.
        sortChanged(-1, Qt::AscendingOrder);
    });
    QHeaderView *header = table_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // No column is marked at first, so the Order field decides. Set before the connection below,
    // so it starts no search.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &FindForm::sortChanged);
    connect(table_, &QWidget::customContextMenuRequested, this, &FindForm::rowMenu);
    // Once the user has dragged a column, fitColumns() leaves the widths alone. fitting_ keeps the
    // changes it makes itself from counting as a drag.
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        // The description follows the window by itself.
        if (!fitting_ && column != FindResultModel::DescriptionColumn)
            columnsMoved_ = true;
    });
    connect(find, &QPushButton::clicked, this, &FindForm::runSearch);
    connect(table_, &QTableView::doubleClicked, this, [this] { openCurrent(); });
    connect(log_, &QToolButton::clicked, this, [this] {
        if (const auto row = currentRow())
            commands_->addToDownloadList(*row);
    });
    connect(ftp_, &QToolButton::clicked, this, [this] {
        if (const auto row = currentRow()) {
            // The address is read on the worker, so the row is remembered here and the fetch goes
            // on in addressRead(). A click on another row before that replaces it.
            ftpRow_ = row;
            worker_->readAddress(row->sourceName);
        }
    });
    connect(worker_.get(), &FindWorker::answered, this, &FindForm::answered);
    connect(worker_.get(), &FindWorker::addressRead, this, &FindForm::addressRead);
    if (indexer)
        connect(indexer, &FindIndexer::indexingChanged, this, &FindForm::indexingChanged);
    text_->setFocus();
}

FindForm::~FindForm()
{
    // The model is a member and goes before the child widgets do, which the QWidget base deletes
    // last; the table must let go of it first.
    table_->setModel(nullptr);
}

void FindForm::restoreState()
{
    const FindWindowState state = FindWindowState::read(settingsFile_);
    // A stored number outside the list is ignored, and so is a source that is no longer there; the
    // defaults then stay.
    if (state.order >= 0 && state.order < order_->count())
        order_->setCurrentIndex(state.order);
    if (state.hasSource) {
        if (const int at = source_->findData(state.sourceName); at >= 0)
            source_->setCurrentIndex(at);
    }
    QSize size = state.size.isValid() ? state.size : this->size();
    // Never larger than the screen: at a large scale the default size may not fit.
    if (const QScreen *screen = this->screen()) {
        const QSize room = screen->availableGeometry().size();
        // The minimum size is itself held to the screen, so it cannot push the window out again.
        // With 1366 by 728 free, a saved 2000 by 1200 becomes 1366 by 728.
        size = size.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room));
    }
    resize(size);
    // Set after the resize, so that leaving the maximised state returns to the size given above.
    if (state.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void FindForm::hideEvent(QHideEvent *event)
{
    const bool maximised = isMaximized();
    // While maximised, the size to remember is the one the window returns to, not the screen's.
    const QSize size = maximised && normalGeometry().isValid() ? normalGeometry().size() : this->size();
    FindWindowState::writeSize(settingsFile_, size, maximised);
    QDialog::hideEvent(event);
}

void FindForm::fitColumns()
{
    // Widths at the default size; room beyond them goes first to the
    // columns whose text is cut there, the rest to the description.
    if (columnsMoved_ || !table_)
        return;
    const int inch = logicalDpiX();
    const int source = inch, category = inch * 5 / 4, path = inch * 7 / 5, name = inch * 11 / 10, date = inch;
    const int description = inch * 2;
    // At 96 dots the base widths add up to 743. A viewport of 1143 leaves 400 extra: 80 go to the
    // category, 120 to the path, 40 to the name, and the remaining 160 to the description, which
    // is stretched as the last section.
    const int extra = std::max(0, table_->viewport()->width() - (source + category + path + name + date + description));
    fitting_ = true;
    table_->setColumnWidth(FindResultModel::SourceColumn, source);
    // Each share has a cap, so the category and the path grow to at most three times their base
    // width and the name to twice.
    table_->setColumnWidth(FindResultModel::CategoryColumn, category + std::min(extra / 5, category * 2));
    table_->setColumnWidth(FindResultModel::PathColumn, path + std::min(extra * 3 / 10, path * 2));
    table_->setColumnWidth(FindResultModel::NameColumn, name + std::min(extra / 10, name));
    table_->setColumnWidth(FindResultModel::DateColumn, date);
    fitting_ = false;
}

// Called by a click on a header and, with column -1, by the Order field, which thereby clears the
// column order.
void FindForm::sortChanged(int column, Qt::SortOrder order)
{
    const bool sortable = column == FindResultModel::SourceColumn || column == FindResultModel::CategoryColumn
        || column == FindResultModel::NameColumn || column == FindResultModel::DateColumn;
    // The path and the description keep the order shown.
    const bool kept = column >= 0 && !sortable;
    if (!kept) {
        sortColumn_ = column;
        sortOrder_ = order;
    }
    QHeaderView *header = table_->horizontalHeader();
    {
        // The header has already moved its mark to the clicked column; this puts it back where the
        // order really is. Signals are blocked because setSortIndicator would call this method
        // again. Sorted by name, a click on the path header leaves the mark on the name and starts
        // no search.
        const QSignalBlocker quiet(header);
        header->setSortIndicator(sortColumn_, sortOrder_);
    }
    header->viewport()->update();
    if (!kept)
        runSearch();
}

void FindForm::rowMenu(const QPoint &at)
{
    showRowMenu(table_->indexAt(at), at);
}

void FindForm::showRowMenu(const QModelIndex &index, const QPoint &at)
{
    // A row the model cannot give has no menu, since its entries would have nothing to act on.
    if (!index.isValid() || !model_->rowAt(index.row()))
        return;
    // Made current before the menu opens, because all the entries work through currentRow().
    table_->setCurrentIndex(index);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("findRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("&Open in browser"), this, &FindForm::openCurrent);
    // Clicking the button itself keeps one handler for both ways.
    menu->addAction(QStringLiteral("Add to &download list"), log_, &QToolButton::click);
    menu->addAction(QStringLiteral("&FTP"), ftp_, &QToolButton::click);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Copy &name"), this, [this] { copyToClipboard(false); });
    menu->addAction(QStringLiteral("Copy &path"), this, [this] { copyToClipboard(true); });
    menu->popup(table_->viewport()->mapToGlobal(at));
}

void FindForm::copyToClipboard(bool wholePath)
{
    const std::optional<FindRow> row = currentRow();
    if (!row)
        return;
    QString text = row->fileName;
    if (wholePath) {
        QString path = row->pathName;
        // A slash is added only where missing: both "pub/tools" and "pub/tools/" give
        // "pub/tools/a.zip" for a.zip.
        if (!path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        text = path + row->fileName;
    }
    QGuiApplication::clipboard()->setText(text);
}

// Collects the fields and hands the search to the worker; the result arrives in answered(). A new
// call supersedes the one before, since prepared_ and pending_ are replaced together.
void FindForm::runSearch()
{
    // A search started by Enter or a checkbox makes the waiting typing pause needless; left
    // running, it would search again.
    if (typing_)
        typing_->stop();
    FindCommands::Request request;
    request.text = text_->text();
    request.sourceName = source_->currentData().toString();
    request.onlyNew = onlyNew_->isChecked();
    request.from = from_->text();
    request.to = to_->text();
    request.bestFirst = order_->currentIndex() == 1;
    switch (sortColumn_) {
    case FindResultModel::SourceColumn:
        request.sortBy = FindSort::Source;
        break;
    case FindResultModel::CategoryColumn:
        request.sortBy = FindSort::Category;
        break;
    case FindResultModel::NameColumn:
        request.sortBy = FindSort::Name;
        break;
    case FindResultModel::DateColumn:
        request.sortBy = FindSort::Date;
        break;
    // With no sortable column chosen, sortBy stays None and bestFirst decides the order.
    default:
        break;
    }
    request.descending = sortOrder_ == Qt::DescendingOrder;
    prepared_ = commands_->prepare(request);
    // Even when a field is wrong the worker is asked, for whether the catalogue is empty, so the
    // problem text also reaches the status line through answered().
    pending_ = prepared_.search ? worker_->search(prepared_.text, prepared_.filter, FindResultModel::PageSize)
                                : worker_->checkEmpty();
    searching_ = true;
    if (prepared_.search)
        status_->setText(searchingText());
}

QString FindForm::searchingText()
{
    return QStringLiteral("Searching…");
}

void FindForm::answered(const FindAnswer &answer)
{
    // An answer to an earlier request would not belong to prepared_, and its rows would show under
    // the wrong fields.
    if (answer.search != pending_)
        return; // superseded
    searching_ = false;
    const FindCommands::Outcome outcome = commands_->finish(prepared_, answer);
    model_->showResults(answer, outcome.rows);
    // When nothing was found and the answer has a text about an empty catalogue, that text
    // replaces the outcome, even a complaint about a date.
    const QString empty = outcome.rows == 0 ? answer.emptyCatalogue : QString();
    status_->setText(empty.isEmpty() ? outcome.status : empty);
    lastWasPartial_ = outcome.partial;
    // The first row becomes current so that the buttons and Enter have a file to work on; the
    // focus stays where the user is typing.
    if (outcome.rows > 0)
        table_->setCurrentIndex(model_->index(0, FindResultModel::NameColumn));
    emit searched();
}

void FindForm::addressRead(const QString &sourceName, const QString &address)
{
    // An answer for a source other than the remembered row's is passed over; the one for the row
    // last clicked is still awaited.
    if (!ftpRow_ || ftpRow_->sourceName != sourceName)
        return;
    const FindRow row = *ftpRow_;
    // Forgotten before the fetch, so a second answer for the same source starts nothing.
    ftpRow_.reset();
    commands_->ftpFetch(row, address);
}

std::optional<FindRow> FindForm::currentRow() const
{
    const QModelIndex current = table_->currentIndex();
    return current.isValid() ? model_->rowAt(current.row()) : std::nullopt;
}

void FindForm::openCurrent()
{
    const std::optional<FindRow> row = currentRow();
    // Without an opener set, opening a row does nothing.
    if (row && opener_)
        opener_(*row);
}

void FindForm::indexingChanged(bool indexing)
{
    if (!indexing && lastWasPartial_) {
        // Cleared so that the hint is added once; only the next partial answer sets it again. The
        // search is not repeated by itself, which would move the rows under the user.
        lastWasPartial_ = false;
        status_->setText(status_->text()
                         + QStringLiteral(" The indexing is done: search again to see every file."));
    }
}

bool FindForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == table_->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The menu key's menu is the current row's, beside it.
    if (watched == table_ && event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        // With no current row the index is invalid, and showRowMenu() then opens nothing.
        const QModelIndex current = table_->currentIndex();
        showRowMenu(current, table_->visualRect(current).center());
        // Handled here, so the table does not also send customContextMenuRequested and open a
        // second menu.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == table_ && enter && key->modifiers() == Qt::NoModifier) {
            openCurrent();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindForm::keyPressEvent(QKeyEvent *event)
{
    // Down from the fields goes into the results.
    if (event->key() == Qt::Key_Down && text_->hasFocus() && model_->rowCount() > 0) {
        // Only from the text field and only with rows to enter; in any other case the key goes on
        // to QDialog.
        table_->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tarnwick
