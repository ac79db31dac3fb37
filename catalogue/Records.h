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
