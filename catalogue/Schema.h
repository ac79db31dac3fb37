#pragma once

#include "Catalogue.h"

namespace tarnwick {

// The CREATE TABLE statement of a table, without schema name.
const char *tableDefinition(Table table);
// The table's name inside its file ("SOURCE", "CTGRY", "FILES").
const char *tableName(Table table);
// Every field the program reads, comma separated, as quoted identifiers.
const char *tableFields(Table table);

} // namespace tarnwick
