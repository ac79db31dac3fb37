/*
 * Serves one category's rows to a table view from a small page cache, with only the row count and
 * the known row places read up front. setCategory() starts a category; data() and rowAt() then ask
 * page() for the page holding their row, and page() has readPage() fetch a missing one from the
 * nearest row whose key is known. The cache, the anchors and the last error are mutable because
 * the view reaches them through const methods. A changed table noticed while a page is read is
 * only flagged there; refreshIfChanged() acts on it later from the event loop.
 */
#include "FileListModel.h"

#include "catalogue/CatalogueStore.h"
#include "catalogue/FileList.h"
#include "catalogue/DateKey.h"

#include <QColor>
#include <QLocale>

#include <algorithm>
#include <climits>

namespace tarnwick {

QString dateKeyText(const QString &key)
{
    const QDate date = dateFromKey(key);
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : key;
}

FileListModel::FileListModel(CatalogueStore &catalogue, QObject *parent)
    : QAbstractTableModel(parent), query_(catalogue.newFileList())
{
}

void FileListModel::resetCache()
{
    // These go together: each page holds an iterator into lru_, and an anchor's row number means
    // nothing in another category or after a new count.
    pages_.clear();
    lru_.clear();
    anchors_.clear();
}

bool FileListModel::setCategory(const QString &sourceName, const QString &pathName)
{
    // The order matters: the query needs its names before it can count, and anchors are kept only
    // for rows below the new rows_.
    beginResetModel();
    resetCache();
    query_->setCategory(sourceName, pathName);
    const std::optional<qint64> count = query_->count();
    // Qt numbers rows with int, so a larger count is cut to INT_MAX. A failed count shows an empty
    // list.
    rows_ = count ? int(std::min<qint64>(*count, INT_MAX)) : 0;
    lastError_ = count ? QString() : query_->lastError();
    // Pages anywhere in the category are read from the nearest row whose
    // place the store knows (the table files: each file block's first).
    for (const FileLocation &start : query_->knownRows())
        if (start.row < rows_)
            anchors_[start.row] = start.key;
    endResetModel();
    return count.has_value();
}

void FileListModel::clear()
{
    beginResetModel();
    resetCache();
    // Two empty names stand for no category; refreshIfChanged() returns early on them.
    query_->setCategory(QString(), QString());
    rows_ = 0;
    lastError_.clear();
    endResetModel();
}

void FileListModel::noteRow(int row, const FileKey &key)
{
    // A row outside the present list is dropped, so no anchor lies past its end.
    if (row >= 0 && row < rows_)
        anchors_[row] = key;
}

// Returns exactly `size` rows from row `first` on, blank ones at the end if fewer came; `read`
// tells how many are real.
std::vector<FileListRow> FileListModel::readPage(qint64 first, int size, size_t &read) const
{
    const qint64 last = first + size - 1;
    for (const FileLocation &start : query_->newlyKnownRows())
        if (start.row < rows_)
            anchors_[start.row] = start.key;
    // Read from whichever known place lies nearest: the start, the end, or a
    // row whose key we have seen. Counting past rows is what costs.
    qint64 bestCost = first;
    // The cost is the number of rows passed over. With 10000 rows, the page 1280 to 1407 costs
    // 1280 from the start and 8592 from the end, but 0 from an anchor at row 1279. An empty `from`
    // means the very start or end of the list.
    bool forward = true;
    std::optional<FileKey> from;
    if (const qint64 fromEnd = rows_ - 1 - last; fromEnd < bestCost) {
        bestCost = fromEnd;
        forward = false;
    }
    // lower_bound finds the first anchor at or after `first`, so the one before it lies ahead of
    // the page. Reading begins behind the anchor's own row, hence the - 1 in the cost.
    auto below = anchors_.lower_bound(first);
    if (below != anchors_.begin()) {
        --below;
        if (const qint64 cost = first - below->first - 1; cost < bestCost) {
            bestCost = cost;
            forward = true;
            from = below->second;
        }
    }
    // The same from the other side: for a page ending at 1407, an anchor at 1536 means passing 128
    // rows backwards.
    if (auto above = anchors_.upper_bound(last); above != anchors_.end()) {
        if (const qint64 cost = above->first - last - 1; cost < bestCost) {
            bestCost = cost;
            forward = false;
            from = above->second;
        }
    }

    std::optional<std::vector<FileListRow>> rows = forward
        ? query_->rowsAfter(from, bestCost, size)
        : query_->rowsBefore(from, bestCost, size);
    ++pagesRead_;
    if (!rows) {
        lastError_ = query_->lastError();
        // A failed read goes on as an empty one, so the page becomes all blank rows.
        rows.emplace();
    } else if (!forward) {
        // Rows read backwards come nearest first; the page is kept in list order.
        std::reverse(rows->begin(), rows->end());
    }
    // Only a full page gives anchors; after a short read the row numbers no longer match the
    // table.
    if (int(rows->size()) == size) {
        anchors_[first] = rows->front().key;
        anchors_[last] = rows->back().key;
    }
    // The table changed under us: blank rows keep the view's indexes valid
    // until the category is read afresh, and are no file.
    read = rows->size();
    rows->resize(size);
    return std::move(*rows);
}

const FileListModel::Page &FileListModel::page(qint64 number) const
{
    if (auto it = pages_.find(number); it != pages_.end()) {
        // splice moves the list node without invalidating the iterator the page holds.
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return it->second;
    }
    // Room is made before the new page goes in, so the page about to be returned is not the one
    // dropped.
    while (pages_.size() >= CachedPages) {
        pages_.erase(lru_.back());
        lru_.pop_back();
    }
    const qint64 first = number * PageSize;
    // The last page may be short: of 300 rows, page 2 starts at 256 and has 44.
    const int size = int(std::min<qint64>(PageSize, rows_ - first));
    // A model is not reset while the view asks it for cells: once it is done.
    if (!refreshDue_ && query_->changedSinceCount()) {
        // The flag keeps it to one queued refresh, however many pages are read before it runs.
        refreshDue_ = true;
        QMetaObject::invokeMethod(const_cast<FileListModel *>(this), &FileListModel::refreshIfChanged,
                                  Qt::QueuedConnection);
    }
    lru_.push_front(number);
    // The returned reference holds until this page is dropped or the cache is reset, so callers
    // use it at once.
    Page &fresh = pages_[number];
    fresh.rows = readPage(first, size, fresh.read);
    fresh.lru = lru_.begin();
    return fresh;
}

std::optional<FileListRow> FileListModel::rowAt(int row) const
{
    if (row < 0 || row >= rows_)
        return std::nullopt;
    const Page &p = page(row / PageSize);
    if (size_t(row % PageSize) >= p.read)
        return std::nullopt;
    return p.rows[size_t(row % PageSize)];
}

bool FileListModel::refreshIfChanged()
{
    // Cleared before the early returns, so a later change can queue a refresh again.
    refreshDue_ = false;
    if (query_->sourceName().isEmpty() && query_->pathName().isEmpty())
        return false;
    if (!query_->changedSinceCount())
        return false;
    setCategory(query_->sourceName(), query_->pathName());
    emit refreshed();
    return true;
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole)
        return {};
    const FileListRow &row = page(index.row() / PageSize).rows[index.row() % PageSize];
    // An absent value does not equal 0, so blank rows are not taken for new files.
    const bool isNew = row.seenInLastUpload == 0;
    if (role == Qt::ForegroundRole) {
        if (isNew && (index.column() == DescriptionColumn || index.column() == SeenColumn))
            return QColor(0, 0, 255);
        return {};
    }
    switch (index.column()) {
    case FileNameColumn:
        return row.key.fileName;
    case DateColumn:
        return dateKeyText(row.key.date);
    case DescriptionColumn:
        return row.description;
    case SeenColumn:
        return row.seenInLastUpload ? QString::number(*row.seenInLastUpload) : QString();
    default:
        return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case FileNameColumn:
        return QStringLiteral("File Name");
    case DateColumn:
        return QStringLiteral("Date");
    case DescriptionColumn:
        return QStringLiteral("Description");
    case SeenColumn:
        return QStringLiteral("Seen In Last Upload");
    default:
        return {};
    }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

} // namespace tarnwick
