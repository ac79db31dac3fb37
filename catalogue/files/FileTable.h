#pragma once

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/DateKey.h"
#include "catalogue/Records.h"

#include <functional>
#include <optional>
#include <vector>

namespace tarnwick {

// FILES.DB, in key order (source, path, date, file name).
class FileTable {
public:
    explicit FileTable(TableFilesCatalogue &catalogue) : cat_(catalogue) {}

    using Mark = FileMark;

    // The import's lookup: a record with the same four key values gets
    // "Seen In Last Upload" 1 (written only when it was not 1 already);
    // otherwise the record is added with the default 0. The description
    // is used only when the record is added.
    Mark markOrAdd(const FileRecord &record);
    // The same with the key as FILES.DB stores it (UTF-8; the date as
    // dateKey() gives it).
    Mark markOrAdd(const QByteArray &source, const QByteArray &path, const QByteArray &date,
                   const QByteArray &name, const QByteArray &description);

    Lookup<FileRecord> find(const QString &sourceName, const QString &pathName, const QDate &date,
                            const QString &fileName);
    // Every file of a category, in key order.
    std::optional<std::vector<FileRecord>> ofCategory(const QString &sourceName,
                                                      const QString &pathName);
    std::optional<qint64> count();

    bool deleteSource(const QString &sourceName);
    bool deleteAll();

    // Counts the category's rows into its blocks anew (see FileBlocks.h):
    // for a table whose rows were changed other than through this class.
    bool rebuildBlocks(const QString &sourceName, const QString &pathName);

private:
    bool inOneTransaction(const std::function<bool()> &work);
    template <class Description>
    Mark markOrAddWith(const QByteArray &source, const QByteArray &path, const QByteArray &date,
                       const QByteArray &name, const Description &descriptionOf);

    TableFilesCatalogue &cat_;
    Statement insert_;
    Statement markNew_;
    Statement markOther_;
    Statement seen_;
    Mark last_ = Mark::Added; // markOrAdd tries first what settled the last file
    struct Converted {
        QString text;
        QByteArray utf8;
    };
    Converted source_;
    Converted path_;
};

} // namespace tarnwick
