#pragma once

#include "catalogue/Records.h"

#include <QString>

#include <vector>

namespace tarnwick {

// The fields of a source a user sets in the Sources window.
enum class SourceField { Name, Description, InternetAddress, ImportName, Routine, Interleave, ListingAddress };

// What the user typed, as text.
struct SourceEntry {
    QString name;
    QString description;
    QString internetAddress;
    QString importName;
    QString routine;
    QString interleave;
    QString listingAddress;

    bool operator==(const SourceEntry &) const = default;
};

struct FieldProblem {
    SourceField field;
    QString message;
};

// Whether an entry may be stored as a source, and if not what to say at
// which field. `others` are the sources besides the one being edited;
// `renamingWithRows` is set when the entry renames a source that has
// categories or files, whose rows would be left under the old name.
std::vector<FieldProblem> sourceProblems(const SourceEntry &entry, const std::vector<SourceRecord> &others,
                                         bool renamingWithRows = false);

// "" when Tarnwick can fetch a listing from the address (http://, https://
// or ftp:// with a host, and no password in it); blank is no address.
QString listingAddressProblem(const QString &address);

// The field's caption, as the window labels it: "Source Name", ...
QString sourceFieldCaption(SourceField field);

// The record the entry stands for, over `base` (its id and the fields the
// import writes); the entry must have no problems.
SourceRecord sourceRecordOf(const SourceEntry &entry, SourceRecord base = {});

} // namespace tarnwick
