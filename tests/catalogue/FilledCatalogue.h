#pragma once

#include "CatalogueFolder.h"
#include "tests/support/Records.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/FolderAccess.h"
#include "catalogue/Transaction.h"

namespace filled {

inline const QString source = QStringLiteral("CICA/Windows");

// A catalogue folder whose tables an import filled; the folder access
// probe a test sets is put back when it ends.
struct Fixture : CatalogueFolder {
    ~Fixture() { tarnwick::setFolderAccessProbe({}); }

    // Two categories with 40 files each, as an import leaves them.
    bool fill()
    {
        using namespace tarnwick;
        TableFilesCatalogue cat(aliases);
        if (!cat.open(Table::Category) || !cat.open(Table::Files))
            return false;
        Transaction transaction(cat);
        if (!transaction)
            return false;
        FileTable files(cat);
        for (const QString &path : {QStringLiteral("/ftp/pub/a"), QStringLiteral("/ftp/pub/b")}) {
            if (!CategoryTable(cat).put({source, "Category " + path, path, "12/18/95"}))
                return false;
            for (int i = 0; i < 40; ++i)
                if (!testing::addFile(files, testing::fileRecord(source, path, QDate(1995, 12, 18),
                                                                 QStringLiteral("f%1.zip").arg(i, 4, 10, QLatin1Char('0')),
                                                                 QStringLiteral("File number %1").arg(i))))
                    return false;
        }
        return transaction.commit();
    }
};

} // namespace filled
