#include "FindResultModel.h"

#include "FileListModel.h"
#include "FindHighlight.h"

#include "catalogue/DateKey.h"

#include <QColor>
#include <QPoint>

#include <algorithm>
#include <climits>

namespace tarnwick {

FindResultModel::FindResultModel(FindSearch &search, QObject *parent)
    : QAbstractTableModel(parent), search_(search)
{
}

void FindResultModel::showResults(qint64 count)
{
    beginResetModel();
    pages_.clear();
    lru_.clear();
    rows_ = int(std::clamp<qint64>(count, 0, INT_MAX));
    endResetModel();
}

void FindResultModel::clear()
{
    showResults(0);
}

const FindResultModel::Page &FindResultModel::page(qint64 number) const
{
    if (auto it = pages_.find(number); it != pages_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second.lru);
        return it->second;
    }
    while (pages_.size() >= CachedPages) {
        pages_.erase(lru_.back());
        lru_.pop_back();
    }
    const qint64 first = number * PageSize;
    const int size = int(std::min<qint64>(PageSize, rows_ - first));
    lru_.push_front(number);
    Page &fresh = pages_[number];
    fresh.lru = lru_.begin();
    // The index changed since the count (a pass went on): missing rows stay
    // blank until the next search.
    fresh.rows.resize(std::size_t(std::max(size, 0)));
    if (const auto hits = search_.hits(first, size)) {
        for (std::size_t i = 0; i < hits->size() && i < fresh.rows.size(); ++i)
            fresh.rows[i] = search_.row((*hits)[i]);
    }
    return fresh;
}

std::optional<FindRow> FindResultModel::rowAt(int row) const
{
    if (row < 0 || row >= rows_)
        return std::nullopt;
    return page(row / PageSize).rows[std::size_t(row % PageSize)];
}

int FindResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int FindResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindResultModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole
        && role != FindHighlightDelegate::MatchesRole)
        return {};
    const std::optional<FindRow> &row = page(index.row() / PageSize).rows[std::size_t(index.row() % PageSize)];
    if (!row)
        return {};
    if (role == Qt::ForegroundRole) {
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
        for (const TextRange &r : findMatches(name ? row->fileName : row->description, search_.query(), name))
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
