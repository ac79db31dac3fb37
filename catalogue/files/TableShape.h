#pragma once

#include "catalogue/files/TableFilesCatalogue.h"

#include <QString>

#include <optional>

namespace tarnwick {

// How the table's file differs from the table's definition: its columns (name,
// declared type, NOT NULL, default), its primary key and unique keys with their
// collations, and whether it has a rowid. Read from the file's own schema, so
// a missing column is never taken for a text. "" when it matches; nullopt
// when the schema cannot be read (db.errorCode() says why).
std::optional<QString> tableDifference(const Database &db, const char *schema, Table table);

} // namespace tarnwick
