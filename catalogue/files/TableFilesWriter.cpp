#include "catalogue/files/TableFilesWriter.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/FileLookupQueue.h"

#include <algorithm>

namespace tarnwick {

TableFilesWriter::TableFilesWriter(TableFilesCatalogue &catalogue)
    : CatalogueWriter(catalogue), cat_(catalogue), categories_(catalogue)
{
}

std::optional<std::pair<qint64, qint64>> TableFilesWriter::othersCommits() const
{
    Statement categories = cat_.database().prepare("PRAGMA ctgry.data_version");
    Statement files = cat_.database().prepare("PRAGMA files.data_version");
    if (categories.step() != SQLITE_ROW || files.step() != SQLITE_ROW)
        return std::nullopt;
    return std::pair(categories.integer(0), files.integer(0));
}

void TableFilesWriter::noteFirstWrite()
{
    if (started_)
        return;
    started_ = true;
    othersAtStart_ = othersCommits();
}

bool TableFilesWriter::putCategory(const CategoryRecord &record)
{
    noteFirstWrite();
    noteSource(record.sourceName);
    sourceName_ = record.sourceName;
    categoriesPut_[record.categoryName] = record.pathName;
    return categories_.put(record) || failed();
}

bool TableFilesWriter::addFile(const FileRecord &record)
{
    noteFirstWrite();
    return cat_.lookups().markOrAdd(record) || failed();
}

bool TableFilesWriter::lookUpKept(std::chrono::nanoseconds budget)
{
    FileLookupQueue &lookups = cat_.lookups();
    if (lookups.full())
        lookups.close();
    return !lookups.busy() || lookups.work(budget) || failed();
}

bool TableFilesWriter::lookUpAllKept()
{
    FileLookupQueue &lookups = cat_.lookups();
    while (lookups.kept() > 0) {
        lookups.close();
        if (!lookups.work(std::chrono::nanoseconds::max()))
            return failed();
    }
    return true;
}

bool TableFilesWriter::commitWanted() const
{
    return cat_.pagesSpilled() >= spilledPagesPerCommit || cat_.walRestartDue();
}

bool TableFilesWriter::endStep(Boundary boundary, std::chrono::milliseconds budget)
{
    if (!inTransaction())
        return true;
    if (boundary == Boundary::Step)
        return budget <= budget.zero() || lookUpKept(std::min(budget, lookupSlice));
    // A grown -wal file starts again when a transaction begins after all of
    // it is copied back. Once that is due, each step asks for a commit, so
    // the transactions, and the copies of them, get short; after a short one
    // the commit waits for its copy, and the next transaction writes the
    // file from its start.
    const bool restart = cat_.walRestartDue();
    const bool shortOne = transactionAge() <= walRestartWait.count();
    if (!commitTransaction())
        return false;
    if (restart && shortOne)
        cat_.awaitWalRestart(int(std::min(budget, walRestartWait).count()));
    // The lookups kept since the last batch make the next one; they are made
    // in the steps that do not commit, so the two never add up.
    cat_.lookups().close();
    return true;
}

bool TableFilesWriter::commit()
{
    return lookUpAllKept() && commitTransaction();
}

bool TableFilesWriter::finish(std::chrono::milliseconds commitInterval)
{
    // The kept lookups in slices, committed as the steps commit, so that no
    // transaction grows past what a commit handles well.
    FileLookupQueue &lookups = cat_.lookups();
    bool looked = true;
    while (looked && lookups.kept() > 0) {
        lookups.close();
        looked = begin() && lookUpKept(lookupSlice)
            && ((transactionAge() < commitInterval.count() && cat_.pagesSpilled() < spilledPagesPerCommit)
                || commitTransaction());
    }
    // The rows stored before a failure stay.
    return CatalogueWriter::finish(commitInterval) && looked;
}

QString TableFilesWriter::rowsRemovedBehind()
{
    // Nobody else committed to either table: what was written is there.
    if (categoriesPut_.empty() || (othersAtStart_ && othersCommits() == othersAtStart_))
        return {};
    Statement category =
        cat_.database().prepare("SELECT \"Path Name\" FROM ctgry.CTGRY WHERE \"Source Name\" = ?1 AND \"Category Name\" = ?2");
    Statement file = cat_.database().prepare(
        "SELECT 1 FROM files.FILES WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 LIMIT 1");
    qint64 gone = 0;
    qint64 emptied = 0;
    QString first;
    for (const auto &[name, path] : categoriesPut_) {
        category.reset();
        category.bind(1, sourceName_).bind(2, name);
        const int found = category.step();
        file.reset();
        file.bind(1, sourceName_).bind(2, path);
        const int hasFiles = file.step();
        if ((found != SQLITE_ROW && found != SQLITE_DONE) || (hasFiles != SQLITE_ROW && hasFiles != SQLITE_DONE))
            return QStringLiteral("The import cannot tell whether another program removed rows of %1 while it "
                                  "ran: %2")
                .arg(sourceName_, cat_.database().lastError());
        const bool missing = found == SQLITE_DONE || category.text(0) != path;
        if (missing)
            ++gone;
        else if (hasFiles == SQLITE_DONE)
            ++emptied;
        if ((missing || hasFiles == SQLITE_DONE) && first.isEmpty())
            first = name;
    }
    if (gone == 0 && emptied == 0)
        return {};
    return QStringLiteral("While this import ran, another program removed rows of %1 from the catalogue in "
                          "'%2': of the %3 categories the import stored, %4 are gone and %5 have lost their "
                          "files (the first: \"%6\"). The catalogue does not hold the whole index; import again "
                          "to complete it.")
        .arg(sourceName_, cat_.aliases().cica())
        .arg(qint64(categoriesPut_.size()))
        .arg(gone)
        .arg(emptied)
        .arg(first);
}

bool TableFilesWriter::storeFull() const
{
    return (cat_.database().errorCode() & 0xff) == SQLITE_FULL;
}

} // namespace tarnwick
