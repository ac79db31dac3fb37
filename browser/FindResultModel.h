#pragma once

#include "FindWorker.h"

#include <QAbstractTableModel>

#include <list>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace tarnwick {

// The results of Find in Catalogue: the hits of the search in its order,
// read by the worker in pages around the rows the view asks for, and only a
// few pages kept, so any number of results costs the same memory. A row
// whose page is still being read shows as loading until the page comes.
// New files show their description in blue, as in the browser.
//
// The view is told of the rows a chunk at a time (fetchMore, as it scrolls
// near the last row it has), since a table view and its headers keep and
// lay out an item a row: millions at once would hold the window up.
class FindResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SourceColumn, CategoryColumn, PathColumn, NameColumn, DateColumn, DescriptionColumn, ColumnCount };
    static constexpr int PageSize = 128;
    static constexpr int CachedPages = 8;
    static constexpr int FetchSize = 10'000;

    explicit FindResultModel(FindWorker &worker, QObject *parent = nullptr);

    // Shows the answer's results: `rows` rows, its first page among them.
    void showResults(const FindAnswer &answer, qint64 rows);
    void clear();
    // nullopt while the row's page is being read.
    std::optional<FindRow> rowAt(int row) const;
    static QString loadingText();
    // Every row of the results, fetched or not.
    int resultCount() const { return rows_; }
    // Rows told to the view at a time; the next results take it.
    void setFetchSize(int rows);

    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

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
    // The page, or null when it is asked of the worker.
    const Page *page(qint64 number) const;
    Page &keep(qint64 number, std::vector<std::optional<FindRow>> rows) const;
    void pageRead(const FindPage &page);

    FindWorker &worker_;
    quint64 search_ = 0; // the search shown
    FindQuery query_;
    int rows_ = 0;    // of the results
    int fetched_ = 0; // told to the view
    int fetchSize_ = FetchSize;
    mutable std::unordered_map<qint64, Page> pages_;
    mutable std::list<qint64> lru_;
    mutable std::set<qint64> asked_; // pages the worker is reading
};

} // namespace tarnwick
