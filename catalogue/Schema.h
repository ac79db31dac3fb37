#pragma once

#include <QString>

namespace tarnwick {

enum class Table { Source, Category, Files };

// The table's file name in :cica: ("SOURCE.DB", "CTGRY.DB", "FILES.DB"),
// and the name it has inside the connection ("source", "ctgry", "files").
QString tableFileName(Table table);
const char *tableSchemaName(Table table);

// The CREATE TABLE statement of a table, without schema name.
const char *tableDefinition(Table table);
// The table's name inside its file ("SOURCE", "CTGRY", "FILES").
const char *tableName(Table table);
// Every field the program reads, comma separated, as quoted identifiers.
const char *tableFields(Table table);

} // namespace tarnwick
