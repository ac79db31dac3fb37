#pragma once

#include "catalogue/Aliases.h"
#include "runtime/Runtime.h"

#include <QString>

namespace tarnwick {

// Puts a listing the user chose (or dropped on a source's button) where the
// source's import reads it: :cica: under its "Import Name". A file there
// already is replaced only after a Yes; the copy is written under a name of
// its own beside it and moved over it whole, so the import never meets half a
// file, and keeps the chosen file's modification time (the ls-lR year rule
// reads it). What the server said of the listing fetched last is forgotten:
// it is not the file there now, so the next Fetch Listing fetches it whole.
class ListingFileImport {
public:
    ListingFileImport(Runtime &runtime, const Aliases &aliases) : rt_(runtime), aliases_(aliases) {}

    // True when the file is in place for the source; false after a box, or
    // when the user kept the file that is there.
    bool place(const QString &chosen, const QString &sourceName, const QString &description);

    // The file the source's import reads.
    QString indexFile(const QString &sourceName) const;

private:
    bool copy(const QString &from, const QString &to);

    Runtime &rt_;
    Aliases aliases_;
};

} // namespace tarnwick
