#include "FindForm.h"

#include "EmptyCatalogue.h"

#include "ButtonIcons.h"
#include "FindCommands.h"
#include "FindResultModel.h"

#include "catalogue/FindIndexer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {

FindForm::FindForm(Runtime &runtime, const Configuration &config, FindIndexer *indexer, QWidget *parent)
    : QDialog(parent), aliases_(config.aliases), commands_(std::make_unique<FindCommands>(runtime, config, indexer)),
      model_(std::make_unique<FindResultModel>(commands_->search()))
{
    setObjectName(QStringLiteral("findInCatalogue"));
    setWindowTitle(QStringLiteral("Find in Catalogue"));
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
    source_->addItem(QStringLiteral("All sources"), QString());
    const QStringList names = commands_->sourceNames();
    const QStringList descriptions = commands_->sourceDescriptions();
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
    order_->addItems({QStringLiteral("Newest first"), QStringLiteral("Best matches first")});
    auto *find = new QPushButton(QStringLiteral("Find"), this);
    find->setObjectName(QStringLiteral("findButton"));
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
    table_->installEventFilter(this);
    layout->addWidget(table_, 1);

    auto *bottom = new QHBoxLayout;
    const auto button = [&](const char *name, const QPixmap &picture, const QString &caption,
                            const QKeySequence &keys) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(QIcon(picture));
        b->setIconSize(QSize(icons::size, icons::size));
        b->setAccessibleName(caption);
        b->setShortcut(keys);
        b->setToolTip(QStringLiteral("%1 (%2)").arg(caption, keys.toString(QKeySequence::NativeText)));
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
    resize(inch * 17 / 2, inch * 5);

    for (QLineEdit *field : {text_, from_, to_})
        connect(field, &QLineEdit::returnPressed, this, &FindForm::runSearch);
    connect(find, &QPushButton::clicked, this, &FindForm::runSearch);
    connect(table_, &QTableView::doubleClicked, this, [this] { openCurrent(); });
    connect(log_, &QToolButton::clicked, this, [this] {
        if (const auto row = currentRow())
            commands_->addToDownloadList(*row);
    });
    connect(ftp_, &QToolButton::clicked, this, [this] {
        if (const auto row = currentRow())
            commands_->ftpFetch(*row);
    });
    if (indexer)
        connect(indexer, &FindIndexer::indexingChanged, this, &FindForm::indexingChanged);
    text_->setFocus();
}

FindForm::~FindForm()
{
    table_->setModel(nullptr);
}

void FindForm::runSearch()
{
    FindCommands::Request request;
    request.text = text_->text();
    request.sourceName = source_->currentData().toString();
    request.onlyNew = onlyNew_->isChecked();
    request.from = from_->text();
    request.to = to_->text();
    request.bestFirst = order_->currentIndex() == 1;
    const FindCommands::Outcome outcome = commands_->run(request);
    model_->showResults(outcome.rows);
    const QString empty = outcome.rows == 0 ? emptyCatalogueAnswer(aliases_) : QString();
    status_->setText(empty.isEmpty() ? outcome.status : empty);
    lastWasPartial_ = outcome.partial;
    if (outcome.rows > 0)
        table_->setCurrentIndex(model_->index(0, FindResultModel::NameColumn));
}

std::optional<FindRow> FindForm::currentRow() const
{
    const QModelIndex current = table_->currentIndex();
    return current.isValid() ? model_->rowAt(current.row()) : std::nullopt;
}

void FindForm::openCurrent()
{
    const std::optional<FindRow> row = currentRow();
    if (row && opener_)
        opener_(*row);
}

void FindForm::indexingChanged(bool indexing)
{
    if (!indexing && lastWasPartial_) {
        lastWasPartial_ = false;
        status_->setText(status_->text()
                         + QStringLiteral(" The indexing is done: search again to see every file."));
    }
}

bool FindForm::eventFilter(QObject *watched, QEvent *event)
{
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
        table_->setFocus();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tarnwick
