/*
 * Serves search results to a table view from a small cache of pages that a worker fills.
 * showResults starts a new set with its first page; from then on data and rowAt look rows up
 * through page(), which asks the worker for a page it lacks and returns null meanwhile. When the
 * answer arrives, pageRead stores it and has the view repaint those rows. The search number ties
 * each answer to the results now shown.
 */
#include "FindResultModel.h"

#include "FileListModel.h"
#include "FindHighlight.h"

#include "catalogue/DateKey.h"

#include <QColor>
#include <QPoint>

#include <algorithm>
#include <climits>

namespace tarnwick {

// The model keeps a reference to the worker, which must outlive it; FindForm declares the worker
// before the model for that order of destruction.
FindResultModel::FindResultModel(FindWorker &worker, QObject *parent)
    : QAbstractTableModel(parent), worker_(worker)
{
    connect(&worker_, &FindWorker::pageRead, this, &FindResultModel::pageRead);
}

QString FindResultModel::loadingText()
{
    return QStringLiteral("Loading…");
}

void FindResultModel::showResults(const FindAnswer &answer, qint64 rows)
{
    beginResetModel();
    pages_.clear();
    lru_.clear();
    asked_.clear();
    search_ = answer.search;
    query_ = answer.query;
    rows_ = int(std::clamp<qint64>(rows, 0, INT_MAX));
    fetched_ = std::min(rows_, fetchSize_);
    // Must follow the setting of rows_, from which keep() works out how long the page is.
    if (rows_ > 0)
        keep(0, answer.first.rows);
    endResetModel();
}

void FindResultModel::clear()
{
    showResults(FindAnswer(), 0);
}

void FindResultModel::setFetchSize(int rows)
{
    // A chunk of 0 would leave canFetchMore true for good while fetchMore added nothing.
    fetchSize_ = std::max(1, rows);
}

bool FindResultModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && fetched_ < rows_;
}

void FindResultModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Only the row count grows here; no page is read until a cell is asked for. With chunks of
    // 10,000, 25,000 results are told as 10,000, 20,000 and then 25,000.
    const int more = std::min(fetchSize_, rows_ - fetched_);
    beginInsertRows({}, fetched_, fetched_ + more - 1);
    fetched_ += more;
    endInsertRows();
}

FindResultModel::Page &FindResultModel::keep(qint64 number, std::vector<std::optional<FindRow>> rows) const
{
    // Makes room first, so the cache never exceeds CachedPages; the least recently used page is at
    // the back. The number must not be cached already, or lru_ would list it twice: callers ensure
    // this by clearing first or by storing only pages that were asked for. Dropping a page
    // invalidates pointers page() gave out for it.
    while (pages_.size() >= CachedPages) {
        pages_.erase(lru_.back());
        lru_.pop_back();
    }
    lru_.push_front(number);
    Page &fresh = pages_[number];
    fresh.lru = lru_.begin();
    fresh.rows = std::move(rows);
    const qint64 first = number * PageSize;
    // Pads a short answer with empty rows and cuts a long one, so an index of row % PageSize stays
    // in range. Of 300 results, page 2 holds 300 - 256 = 44.
    fresh.rows.resize(std::size_t(std::clamp<qint64>(rows_ - first, 0, PageSize)));
    return fresh;
}

const FindResultModel::Page *FindResultModel::page(qint64 number) const
{
    if (auto it = pages_.find(number); it != pages_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return &it->second;
    }
    // A view asks for many cells and roles of the same page while it is being read; only the first
    // of them sends a request.
    if (asked_.insert(number).second) {
        const qint64 first = number * PageSize;
        worker_.readPage(search_, number, first, int(std::min<qint64>(PageSize, rows_ - first)));
    }
    return nullptr;
}

void FindResultModel::pageRead(const FindPage &read)
{
    // Drops a page of an earlier search or one not awaited. The erase also lets the page be asked
    // for again once it has left the cache.
    if (read.search != search_ || !asked_.erase(read.number))
        return;
    keep(read.number, read.rows);
    const int first = int(read.number * PageSize);
    // The view knows only the fetched rows: with 300 of them, page 2 reports 256 to 299, not 383.
    const int last = std::min(fetched_, first + PageSize) - 1;
    if (last >= first)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

std::optional<FindRow> FindResultModel::rowAt(int row) const
{
    if (row < 0 || row >= fetched_)
        return std::nullopt;
    const Page *found = page(row / PageSize);
    return found ? found->rows[std::size_t(row % PageSize)] : std::nullopt;
}

int FindResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fetched_;
}

int FindResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindResultModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Other roles leave before page(), so they cause no reading.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole
        && role != FindHighlightDelegate::MatchesRole)
        return {};
    const Page *found = page(index.row() / PageSize);
    if (!found) {
        if (role == Qt::ForegroundRole)
            return QColor(Qt::gray);
        return role == Qt::DisplayRole && index.column() == NameColumn ? QVariant(loadingText()) : QVariant();
    }
    const std::optional<FindRow> &row = found->rows[std::size_t(index.row() % PageSize)];
    // The page has come but holds nothing for this row, so its cells stay blank rather than
    // loading.
    if (!row)
        return {};
    if (role == Qt::ForegroundRole) {
        // Grey goes before blue: a row no longer in the tables is grey in every column, even if it
        // counts as new.
        if (!row->inTables)
            return QColor(Qt::gray);
        if (row->seenInLastUpload == 0 && index.column() == DescriptionColumn)
            return QColor(0, 0, 255);
        return {};
    }
    if (role == FindHighlightDelegate::MatchesRole) {
        if (index.column() != NameColumn && index.column() != DescriptionColumn)
            return {};
        const bool name = index.column() == NameColumn;
        QVariantList out;
        for (const TextRange &r : findMatches(name ? row->fileName : row->description, query_, name))
            out.append(QPoint(r.start, r.length));
        return out.isEmpty() ? QVariant() : QVariant(out);
    }
    if (role == Qt::ToolTipRole)
        return row->inTables ? QVariant() : QStringLiteral("No longer in the catalogue.");
    switch (index.column()) {
    case SourceColumn:
        return row->sourceName;
    case CategoryColumn:
        return row->categoryName;
    case PathColumn:
        return row->pathName;
    case NameColumn:
        return row->fileName;
    case DateColumn:
        return dateKeyText(row->date);
    case DescriptionColumn:
        return row->description;
    default:
        return {};
    }
}

QVariant FindResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The base class numbers the rows from 1 in the vertical header.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SourceColumn:
        return QStringLiteral("Source");
    case CategoryColumn:
        return QStringLiteral("Category");
    case PathColumn:
        return QStringLiteral("Path Name");
    case NameColumn:
        return QStringLiteral("File Name");
    case DateColumn:
        return QStringLiteral("Date");
    case DescriptionColumn:
        return QStringLiteral("Description");
    default:
        return {};
    }
}

Qt::ItemFlags FindResultModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace tarnwick
