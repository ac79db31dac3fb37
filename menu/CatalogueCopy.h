#pragma once

#include "catalogue/Aliases.h"

#include <QString>

namespace tarnwick {

// Copies the whole catalogue (SOURCE, CTGRY, FILES and SOURCEX, every field, blank
// dates, seen marks and SOURCE's own order) between the table files in
// :cica: and a PostgreSQL server, either way. The target must be empty or
// missing its tables (they are made); on the server, SOURCE may also hold the
// delivered sources exactly as a first start leaves them, which the copy
// replaces. One that holds any other row, or whose tables are not the
// catalogue's, is refused and left as it was. The rows go into
// the target in one transaction, streamed in batches, so a failure leaves it
// as it was and memory stays small whatever the size.
//
// Texts in the files that are not UTF-8 (Latin-1 bytes left by an older
// program) are read as Latin-1, as the import reads its index lines; the
// server keeps only UTF-8.
//
// Messages name the server by describeConnectionString(), never a password.
class CatalogueCopy {
public:
    CatalogueCopy(const Aliases &aliases, const QString &server);

    bool toServer();
    bool fromServer();

    QString lastError() const { return error_; }
    // "database tarnwick on dbhost:5432 as tarnwick".
    QString serverName() const { return serverName_; }

    struct Counts {
        qint64 sources = 0;
        qint64 categories = 0;
        qint64 files = 0;
        qint64 sourceExtras = 0; // SOURCEX's records
    };
    Counts copied() const { return copied_; }

private:
    bool fail(const QString &text)
    {
        error_ = text;
        return false;
    }

    Aliases aliases_;
    QString server_;
    QString serverName_;
    QString error_;
    Counts copied_;
};

} // namespace tarnwick
