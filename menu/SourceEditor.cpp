/*
 * Keeps a copy of the source list in rows_ and carries each edit through to the catalogue. load()
 * fills the copy; save() and remove() take a row index into it, open a store of their own through
 * writableStore(), and call load() again once they have tried to change something or found the row
 * gone. Row indexes held by a caller may therefore point elsewhere after either call, and rowOf()
 * finds a source again by name. Store failures end in a stop box, while faults in the entered
 * fields go back to the caller as a list.
 */
#include "SourceEditor.h"

#include "catalogue/CatalogueStore.h"
#include "importer/ImportLock.h"

namespace tarnwick {

namespace {
const QString errorTitle = QStringLiteral("Error!");
} // namespace

// Reads lastError() from the store that failed, so call it before that store is used for anything
// else.
void SourceEditor::storeFailed(const QString &what, const CatalogueStore &store)
{
    rt_.dialogs.stop(errorTitle, what + QStringLiteral("\n\n") + store.lastError());
}

bool SourceEditor::load()
{
    rows_.clear();
    const std::unique_ptr<CatalogueStore> store = openCatalogue(aliases_);
    if (!store->open(Table::Source)) {
        rt_.dialogs.stop(errorTitle, QStringLiteral("Unable to open file :cica:source\n\n") + store->lastError());
        return false;
    }
    const std::optional<std::vector<SourceRecord>> records = store->sources();
    if (!records) {
        storeFailed(QStringLiteral("The sources cannot be read."), *store);
        return false;
    }
    for (const SourceRecord &record : *records) {
        const Lookup<SourceExtras> extras = store->sourceExtras(record.sourceName);
        if (extras.isFailed()) {
            storeFailed(QStringLiteral("The listing address of %1 cannot be read.").arg(record.sourceName), *store);
            return false;
        }
        // A source without an extras record is normal and gets a blank address; only a failed
        // lookup ends the load.
        rows_.push_back({record, extras ? extras->listingAddress : QString()});
    }
    return true;
}

SourceEntry SourceEditor::entryOf(const Row &row)
{
    const SourceRecord &r = row.record;
    return {r.sourceName, r.sourceDescription, r.internetAddress, r.importName, r.importRoutine,
            QString::number(r.importInterleave), row.listingAddress};
}

int SourceEditor::rowOf(const QString &sourceName) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].record.sourceName == sourceName)
            return int(i);
    return -1;
}

std::unique_ptr<CatalogueStore> SourceEditor::writableStore(const QString &refused)
{
    std::unique_ptr<CatalogueStore> store = openCatalogue(aliases_);
    if (!store->open(Table::Source)) {
        rt_.dialogs.stop(errorTitle, QStringLiteral("Unable to open file :cica:source\n\n") + store->lastError());
        return nullptr;
    }
    // An empty problem text means the table can be written. The caller's wording of what is
    // refused comes first in the box, then the reason.
    if (const QString problem = store->writeProblem(Table::Source); !problem.isEmpty()) {
        rt_.dialogs.stop(QStringLiteral("Read-Only Catalogue"), refused + QStringLiteral("\n\n") + problem);
        return nullptr;
    }
    return store;
}

// Opens the Category table on the caller's store and leaves it open. A missing table, or one that
// does not open, counts as no categories here; remove() tests for the latter again before it
// deletes.
bool SourceEditor::hasCategories(CatalogueStore &store, const QString &sourceName)
{
    if (!store.tableExists(Table::Category) || !store.open(Table::Category))
        return false;
    const auto categories = store.categoriesOf(sourceName);
    return !categories || !categories->empty(); // one that cannot be read may hold some
}

std::vector<FieldProblem> SourceEditor::save(int row, const SourceEntry &entry, bool *saved)
{
    *saved = false;
    const std::unique_ptr<CatalogueStore> store =
        writableStore(QStringLiteral("The catalogue's sources cannot be changed."));
    if (!store)
        return {};
    // Checked against the table as it is now: another user may have changed it.
    const std::optional<std::vector<SourceRecord>> records = store->sources();
    if (!records) {
        storeFailed(QStringLiteral("The sources cannot be read."), *store);
        return {};
    }
    // With three rows, 0 to 2 change a source, while -1 or 3 adds one.
    const bool adding = row < 0 || row >= int(rows_.size());
    SourceRecord base;
    std::vector<SourceRecord> others;
    bool found = adding;
    for (const SourceRecord &r : *records) {
        // Matched by id, not by name or position, so a source that another user renamed or moved
        // in the list is still found. Its own record stays out of `others`, which the entry is
        // checked against; when adding, every record goes in.
        if (!adding && r.id == rows_[std::size_t(row)].record.id) {
            base = r;
            found = true;
        } else {
            others.push_back(r);
        }
    }
    if (!found) {
        rt_.dialogs.stop(errorTitle, QStringLiteral("The source %1 is no longer in the catalogue: another user "
                                                    "removed it.")
                                         .arg(rows_[std::size_t(row)].record.sourceName));
        // Comes after the box, because the message still reads the old row and load() clears
        // rows_.
        load();
        return {};
    }
    // Compared with the name in the table now, not the one in rows_. Categories are looked up by
    // source name, so the check is told when the old name still has some; without a rename they
    // are not looked up at all.
    const bool renaming = !adding && base.sourceName != entry.name;
    const std::vector<FieldProblem> problems =
        sourceProblems(entry, others, renaming && hasCategories(*store, base.sourceName));
    if (!problems.empty())
        return problems;

    // `base` is the record just read from the table, or a default one when adding, so an edit
    // starts from current values and not from the list's older copy.
    SourceRecord record = sourceRecordOf(entry, base);
    if (adding ? !store->addSource(record) : !store->updateSource(record)) {
        storeFailed(QStringLiteral("The source %1 cannot be stored.").arg(entry.name), *store);
        return {};
    }
    // The address is stored apart from the source record, so it follows as a second step under the
    // name just stored, and is written only if it differs.
    const Lookup<SourceExtras> extras = store->sourceExtras(record.sourceName);
    const QString stored = extras ? extras->listingAddress : QString();
    if (stored != entry.listingAddress && !store->setListingAddress(record.sourceName, entry.listingAddress)) {
        storeFailed(QStringLiteral("The source %1 is stored, but not its listing address.").arg(entry.name), *store);
        // The source itself is in the table by now, so the list is read again although `saved`
        // stays false.
        load();
        return {};
    }
    *saved = true;
    load();
    return {};
}

bool SourceEditor::remove(int row)
{
    if (row < 0 || row >= int(rows_.size()))
        return false;
    const SourceRecord source = rows_[std::size_t(row)].record;
    const std::unique_ptr<CatalogueStore> store =
        writableStore(QStringLiteral("The catalogue's sources cannot be changed, so none is removed."));
    if (!store)
        return false;
    // Looked up before asking, so that the question can say whether categories and files go too.
    const bool rows = hasCategories(*store, source.sourceName);
    const QString what = QStringLiteral("This removes the source %1 (%2)").arg(source.sourceDescription, source.sourceName);
    if (!rt_.dialogs.question(QStringLiteral("Remove Source?"),
                              what + (rows ? QStringLiteral(" and cleans out its categories and files.")
                                           : QStringLiteral("."))
                                  + QStringLiteral("  Are you sure you want to do this?")))
        return false;

    // Kept off the rows of a running import, as Clean is; a server locks them itself.
    ImportLock lock(aliases_.cica());
    // With a catalogue server set, the && skips tryLock() and no lock is taken here. Otherwise the
    // lock is held from before the first deletion until the source record is gone.
    if (aliases_.catalogueServer().isEmpty()
        && lock.tryLock(ImportLock::Task::Clean, source.sourceName) == ImportLock::Result::HeldElsewhere) {
        rt_.dialogs.stop(QStringLiteral("Catalogue In Use"),
                         QStringLiteral("An import or Clean is running on the catalogue in '%1' (%2). The source is "
                                        "not removed while it runs: wait until it has ended, then remove it again.")
                             .arg(aliases_.cica(), ImportLock::holderText(lock.holder())));
        return false;
    }
    bool cleaned = true;
    {
        // Limited to this block, so the wait cursor has ended before a stop box can appear.
        WaitCursorScope wait(rt_.waitCursor);
        // A table that is there but does not open may hold the source's rows.
        for (Table t : {Table::Category, Table::Files})
            if (store->tableExists(t) && !store->open(t))
                cleaned = false;
        // When neither table exists there is nothing to clean: `any` is false, `cleaned` stays
        // true and the source can still be removed. When one exists but did not open, `cleaned` is
        // already false and cleanSource() is not called.
        const bool any = store->isOpen(Table::Category) || store->isOpen(Table::Files);
        cleaned = cleaned && (!any || store->cleanSource(source.sourceName));
    }
    // The source goes last and only after a complete clean-out, so a failure there leaves it in
    // the list to be removed again, not rows without a source.
    const bool removed = cleaned && store->removeSource(source.id);
    // Released before the stop box, so an import elsewhere need not wait for the user to answer
    // it.
    lock.unlock();
    if (!removed)
        storeFailed(cleaned ? QStringLiteral("The source %1 cannot be removed.").arg(source.sourceName)
                            : QStringLiteral("The categories and files of %1 cannot be cleaned out, so the source "
                                             "stays.")
                                  .arg(source.sourceName),
                    *store);
    // Read again on failure as well, since the clean-out may have gone through even if the removal
    // did not.
    load();
    return removed;
}

} // namespace tarnwick
