#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace tarnwick {

// One SOURCE.DB record. `id` is the record's place in the table's own order.
struct SourceRecord {
    qint64 id = 0;
    QString sourceName;
    QString sourceDescription;
    QString selected;           // "Yes" on the source to preselect
    QDate lastImportDate;       // invalid when blank
    QString importElapsedTime;  // "hh:mm:ss"
    QString internetAddress;
    QString importName;         // index file name in :cica:
    QString importRoutine;      // "1" to "6", compared as text
    int importInterleave = 0;   // lines per import work step
};

// What the last fetch of a listing was told, to ask next time whether it
// changed: HTTP's ETag and Last-Modified as the server sent them, FTP's
// MDTM ("yyyyMMddhhmmss") and SIZE (-1 when unknown). Blank when never fetched.
struct FetchValidators {
    QString etag;
    QString lastModified;
    QString ftpModified;
    qint64 ftpSize = -1;

    bool operator==(const FetchValidators &) const = default;
};

// One SOURCEX.DB record: what a source has beyond SOURCE's columns.
struct SourceExtras {
    QString sourceName;
    QString listingAddress; // http://, https:// or ftp://; blank for none
    FetchValidators validators;
};

// One CTGRY.DB record; keyed on source and category name.
struct CategoryRecord {
    QString sourceName;
    QString categoryName;
    QString pathName;
    QString dateTimeModified;
};

// One FILES.DB record; keyed on source, path, date and file name.
// An invalid date is the blank date, an ordinary key value.
struct FileRecord {
    QString sourceName;
    QString pathName;
    QDate date;
    QString fileName;
    std::optional<int> seenInLastUpload; // empty when blank; 0 means new
    QString description;
};

} // namespace tarnwick
