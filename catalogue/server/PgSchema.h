#pragma once

#include "catalogue/Schema.h"
#include "catalogue/Outcome.h"
#include "catalogue/Records.h"
#include "catalogue/server/Pg.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarnwick::pg {

// The catalogue's tables on the server: "SOURCE", "CTGRY" and "FILES", found
// through the connection's search_path. Every text compares by byte (COLLATE
// "C"), so keys sort upper case before lower case as in the table files. A
// blank date in FILES' key is stored as -infinity, which sorts before every
// date as the blank text does in the files; SOURCE's blank "Last Import Date"
// is NULL. SOURCE's own order is its "rowid" column.

// The table's name, quoted for SQL: "\"FILES\"".
QByteArray quotedTableName(Table table);

// The date of a text key ("yyyy-MM-dd", or "" for blank) as the server takes
// it, and back.
QByteArray serverDate(const QByteArray &dateKey);
QString dateKeyFromServer(const QByteArray &serverText);

enum class TableState { Missing, Matches, Differs, Unreadable };
struct TableCheck {
    TableState state = TableState::Unreadable;
    QString difference; // what differs; the reason when unreadable
};
// How the table found under its name differs from the definition: its kind,
// columns (name, type, NOT NULL, collation, default), primary and unique keys.
TableCheck checkTable(Connection &db, Table table);

// Makes the catalogue's tables ready on a new connection: checks the three,
// and when none differs creates those that are missing, SOURCE filled with
// `sources`, in one transaction that other programs doing the same wait for.
// Fails saying what differs or failed; nothing is changed then.
Outcome prepareSchema(Connection &db, const std::vector<SourceRecord> &sources);

// The same inside the caller's transaction, which keeps or drops the new tables.
Outcome createMissingTables(Connection &db, const std::vector<SourceRecord> &sources);

} // namespace tarnwick::pg
