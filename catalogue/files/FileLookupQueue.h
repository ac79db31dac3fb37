#pragma once

#include "catalogue/files/FileTable.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

namespace tarnwick {

// The import's lookups (FileTable::markOrAdd) of the files of large
// categories, kept back and then made in the order of their dates. An index
// lists a large category's files in no order of the key, so looked up one by
// one each file reads and writes a page of the table that the page cache no
// longer holds; in date order the files that share a page come one after
// another. Files of other categories are looked up at once.
//
// Kept files form a batch; close() ends it, and work() makes its lookups a
// part at a time, so that no work step grows long. A failure ends the batch:
// its files not looked up yet are dropped, and the next import finds them.
class FileLookupQueue {
public:
    // A category is large from this many stored files on.
    static constexpr qint64 defaultLargeCategory = 16384;
    // A batch holds at most this many files.
    static constexpr qint64 defaultBatchFiles = 200000;

    explicit FileLookupQueue(TableFilesCatalogue &catalogue);
    // Smaller sizes, for tests.
    void setSizes(qint64 largeCategory, qint64 batchFiles)
    {
        largeCategory_ = largeCategory;
        batchFiles_ = batchFiles;
    }

    // Looks the file up at once, or keeps it for later. False when the
    // lookup made now failed (the catalogue's lastError() says why).
    bool markOrAdd(const FileRecord &record);

    // Files kept and not looked up yet, in the closed batch and after it.
    qint64 kept() const { return qint64(closed_.size() - done_ + collecting_.size()); }
    // A closed batch has files not looked up yet.
    bool busy() const { return done_ < closed_.size(); }
    // The files kept since the last close() fill a batch.
    bool full() const { return qint64(collecting_.size()) >= batchFiles_; }
    // Ends the batch being kept, once the closed one is done.
    void close();
    // Makes the closed batch's lookups until it is done or `budget` has
    // passed. False when one failed (the catalogue's lastError() says why).
    bool work(std::chrono::nanoseconds budget);
    // Drops every kept lookup.
    void drop();

private:
    struct Kept {
        quint32 category;
        qint64 day;     // QDate::toJulianDay(); the blank date is an invalid QDate
        qsizetype text; // where name and description begin in texts_
        qsizetype nameBytes;
        qsizetype descriptionBytes;
    };
    struct Batch {
        std::vector<Kept> files;
        std::vector<std::pair<QByteArray, QByteArray>> categories; // source, path
        QByteArray texts;
        size_t size() const { return files.size(); }
        void clear();
    };
    bool isLarge(const QByteArray &source, const QByteArray &path);

    TableFilesCatalogue &cat_;
    FileTable files_;
    qint64 largeCategory_ = defaultLargeCategory;
    qint64 batchFiles_ = defaultBatchFiles;
    Batch collecting_;
    Batch closed_;
    size_t done_ = 0;
    // The category of the last file, and whether it was large then.
    QString source_, path_;
    QByteArray sourceUtf8_, pathUtf8_;
    bool large_ = false;
    qint64 sinceCheck_ = 0;
};

} // namespace tarnwick
