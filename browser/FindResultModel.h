#pragma once

#include "catalogue/FindSearch.h"

#include <QAbstractTableModel>

#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// The results of Find in Catalogue: the hits of the search in its order,
// read in pages around the rows the view asks for, and only a few pages
// kept, so any number of results costs the same memory. New files show
// their description in blue, as in the browser.
class FindResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SourceColumn, CategoryColumn, PathColumn, NameColumn, DateColumn, DescriptionColumn, ColumnCount };
    static constexpr int PageSize = 128;
    static constexpr int CachedPages = 8;

    explicit FindResultModel(FindSearch &search, QObject *parent = nullptr);

    // Shows the search's results: `count` rows.
    void showResults(qint64 count);
    void clear();
    std::optional<FindRow> rowAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Page {
        std::vector<std::optional<FindRow>> rows;
        std::list<qint64>::iterator lru;
    };
    const Page &page(qint64 number) const;

    FindSearch &search_;
    int rows_ = 0;
    mutable std::unordered_map<qint64, Page> pages_;
    mutable std::list<qint64> lru_;
};

} // namespace tarnwick
