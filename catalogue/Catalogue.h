#pragma once

#include "Aliases.h"
#include "Sqlite.h"

#include <QString>

namespace tarnwick {

enum class Table { Source, Category, Files };

// The table's file name in :cica: ("SOURCE.DB", "CTGRY.DB", "FILES.DB"),
// and the name it has inside the connection ("source", "ctgry", "files").
QString tableFileName(Table table);
const char *tableSchemaName(Table table);

// One connection to the catalogue. Each table is its own SQLite file in the
// :cica: directory, attached under its schema name, so queries can join them
// (for example "SELECT ... FROM files.FILES JOIN ctgry.CTGRY ...").
class Catalogue {
public:
    explicit Catalogue(const Aliases &aliases);
    ~Catalogue();
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;

    const Aliases &aliases() const { return aliases_; }

    // Attaches an existing table file. Fails, with lastError() naming the path
    // and the problem, when the file is missing, unreadable, not a database,
    // busy for longer than a few seconds, or lacks its table. A damaged file
    // is never changed.
    bool open(Table table);
    void close(Table table);
    bool isOpen(Table table) const;

    // Creates the empty table file when it does not exist yet.
    bool create(Table table);

    // Transactions over every attached table.
    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    QString lastError() const { return lastError_; }
    void setLastError(const QString &text) { lastError_ = text; }
    Database &database() { return db_; }
    QString path(Table table) const;

private:
    Aliases aliases_;
    Database db_;
    bool open_[3] = {false, false, false};
    QString lastError_;
};

} // namespace tarnwick
