#pragma once

#include "catalogue/CatalogueWriter.h"
#include "catalogue/files/CategoryTable.h"

#include <chrono>
#include <map>
#include <optional>
#include <utility>

namespace tarnwick {

class TableFilesCatalogue;

// The import's writer over the table files in :cica:. What keeps a large
// import fast on SQLite is its own: the files of large categories are looked
// up later, a batch at a time in date order (see FileLookupQueue), in slices
// at the ends of the steps that do not commit; a transaction that has made
// the page cache write out many pages asks for a commit; and once the -wal
// file is due to start again, each step asks for one, and a short
// transaction's commit waits for its copy back.
class TableFilesWriter final : public CatalogueWriter {
public:
    explicit TableFilesWriter(TableFilesCatalogue &catalogue);

    // A transaction that has made the page cache write out this many pages
    // asks for a commit at the end of the step: a commit after a page was
    // written out and changed again reads back every page the transaction
    // wrote, to rewrite their checksums.
    static constexpr int spilledPagesPerCommit = 2048;
    // A transaction of at most this much work is copied back from the -wal
    // file quickly; a commit waits at most this long for that copy.
    static constexpr std::chrono::milliseconds walRestartWait{25};
    // A step makes the kept lookups for at most this long, so that they
    // spread over the steps between two commits.
    static constexpr std::chrono::milliseconds lookupSlice{8};

    bool putCategory(const CategoryRecord &record) override;
    bool addFile(const FileRecord &record) override;
    bool endStep(Boundary boundary, std::chrono::milliseconds budget) override;
    bool commitWanted() const override;
    bool commit() override;
    bool finish(std::chrono::milliseconds commitInterval) override;
    QString rowsRemovedBehind() override;

protected:
    bool storeFull() const override;

private:
    // Makes the closed batch's kept lookups for about `budget`.
    bool lookUpKept(std::chrono::nanoseconds budget);
    bool lookUpAllKept();
    // SQLite's count of other connections' commits to CTGRY.DB and FILES.DB.
    std::optional<std::pair<qint64, qint64>> othersCommits() const;
    void noteFirstWrite();

    TableFilesCatalogue &cat_;
    CategoryTable categories_;
    // Taken at the first write: when others committed since, the categories
    // written are looked up again at the end.
    std::optional<std::pair<qint64, qint64>> othersAtStart_;
    bool started_ = false;
    QString sourceName_;
    std::map<QString, QString> categoriesPut_; // name, and the path it was last put with
};

} // namespace tarnwick
