#pragma once

#include <QString>

namespace tarnwick {

// SOURCEX holds what a source has beyond SOURCE's columns (its listing's
// address, what the last fetch of it was told), keyed on "Source Name", so
// that SOURCE keeps exactly the columns older readers know.
enum class Table { Source, Category, Files, SourceExtra };

// The table's file name in :cica: ("SOURCE.DB", "CTGRY.DB", "FILES.DB",
// "SOURCEX.DB"), and the name it has inside the connection ("source", ...).
QString tableFileName(Table table);
const char *tableSchemaName(Table table);

// The CREATE TABLE statement of a table, without schema name.
const char *tableDefinition(Table table);
// The table's name inside its file ("SOURCE", "CTGRY", "FILES").
const char *tableName(Table table);
// Every field the program reads, comma separated, as quoted identifiers.
const char *tableFields(Table table);

} // namespace tarnwick
