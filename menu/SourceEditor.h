#pragma once

#include "SourceRules.h"

#include "catalogue/Aliases.h"
#include "catalogue/Records.h"
#include "runtime/Runtime.h"

#include <QString>

#include <vector>

namespace tarnwick {

class CatalogueStore;

// The Sources window's behaviour without its widgets: the list of every
// source with its listing address, and adding, changing and removing one in
// the configured catalogue. Each action reads the sources afresh, so
// changes of other users of a server are seen; failures of the store show a
// stop box naming the table and why.
class SourceEditor {
public:
    SourceEditor(Runtime &runtime, const Aliases &aliases) : rt_(runtime), aliases_(aliases) {}

    // Told before a removed source's rows go, so Find in Catalogue leaves them out.

    struct Row {
        SourceRecord record;
        QString listingAddress;
    };
    // Reads the sources in table order; false after a stop box.
    bool load();
    const std::vector<Row> &rows() const { return rows_; }
    // The fields of a row as the window shows them.
    static SourceEntry entryOf(const Row &row);

    // Stores the entry as a new source (row -1) or over the row's source.
    // Problems come back for the window to show at their fields; nothing
    // is stored then. `saved` says whether the source was stored.
    std::vector<FieldProblem> save(int row, const SourceEntry &entry, bool *saved);
    // Asks, then cleans out the source's categories and files as Clean does
    // and removes it. True when it was removed.
    bool remove(int row);
    // The row of the source with that name, -1 for none.
    int rowOf(const QString &sourceName) const;

private:
    // The store with SOURCE open and writable; null after a stop box.
    std::unique_ptr<CatalogueStore> writableStore(const QString &refused);
    bool hasCategories(CatalogueStore &store, const QString &sourceName);
    void storeFailed(const QString &what, const CatalogueStore &store);

    Runtime &rt_;
    Aliases aliases_;
    std::vector<Row> rows_;
};

} // namespace tarnwick
