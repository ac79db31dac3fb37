#pragma once

#include "catalogue/FileList.h"

#include <QAbstractTableModel>

#include <list>
#include <memory>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tarnwick {

class CatalogueStore;

// A stored date key in the user's short date format; a stored text that is no
// date is shown as it is.
QString dateKeyText(const QString &key);

// The browser's file list: the files of one category in FILES.DB key order.
// Rows are read in pages by key around the rows the view asks for, and only a
// few pages are kept, so a category of any size opens at once and costs the
// same memory. New files (Seen In Last Upload 0) show their Seen In Last
// Upload and Description cells in blue.
class FileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { FileNameColumn, DateColumn, DescriptionColumn, SeenColumn, ColumnCount };
    static constexpr int PageSize = 128;
    static constexpr int CachedPages = 8;

    explicit FileListModel(CatalogueStore &catalogue, QObject *parent = nullptr);

    // Shows the files of the category; false (and no rows) when FILES.DB
    // cannot be read, with lastError() saying why.
    bool setCategory(const QString &sourceName, const QString &pathName);
    void clear();
    QString sourceName() const { return query_->sourceName(); }
    QString pathName() const { return query_->pathName(); }
    QString lastError() const { return lastError_; }

    // The stored row, or nullopt for a row outside the list, unreadable, or
    // no longer in the table.
    std::optional<FileListRow> rowAt(int row) const;
    // Reads the category afresh when its table changed since it was
    // counted (another program wrote to it); true when it did. A page read
    // that finds the table changed has this done once the view is painted.
    bool refreshIfChanged();
    // Tells the model where a row found by a search lies, so the pages around
    // it are read from there.
    void noteRow(int row, const FileKey &key);
    FileList &query() { return *query_; }

    int cachedPageCount() const { return int(pages_.size()); }
    int pagesRead() const { return pagesRead_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // The category was read afresh by refreshIfChanged(): the rows may lie
    // elsewhere now.
    void refreshed();

private:
    struct Page {
        std::vector<FileListRow> rows;
        size_t read = 0; // the rows after these were not in the table
        std::list<qint64>::iterator lru;
    };
    const Page &page(qint64 number) const;
    std::vector<FileListRow> readPage(qint64 first, int size, size_t &read) const;
    void resetCache();

    std::unique_ptr<FileList> query_;
    int rows_ = 0;
    mutable QString lastError_;
    mutable std::unordered_map<qint64, Page> pages_;
    mutable std::list<qint64> lru_; // most recently used first
    // Rows whose key is known (the first and last row of every page read):
    // the places from which a page is read by key instead of by counting.
    mutable std::map<qint64, FileKey> anchors_;
    mutable int pagesRead_ = 0;
    mutable bool refreshDue_ = false;
};

} // namespace tarnwick
