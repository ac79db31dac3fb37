/*
 * Holds the fixed SQL text and names of the catalogue's tables, chosen by the Table value. The
 * file name, the name inside the file and the attached schema name come from one place, namesOf().
 * The returned pointers are to string literals, so they stay valid and are not to be freed.
 */
#include "catalogue/Schema.h"

namespace tarnwick {

// Widths are declared for readers of the file; SQLite does not cut longer
// texts, and neither do we: a name is never shortened into another one.
// Keys compare with the BINARY collation, upper case before lower case.

const char *tableDefinition(Table table)
{
    // There is no default case, so compilers that check enum switches can point out a new Table
    // value; a value outside the enum gets the empty string at the end.
    switch (table) {
    case Table::Source:
        // The rowid is the table's own order, the order of the menu's buttons.
        return "CREATE TABLE SOURCE ("
               "\"Source Name\" TEXT(15) NOT NULL UNIQUE,"
               "\"Source Description\" TEXT(60) NOT NULL DEFAULT '',"
               "\"Selected\" TEXT(3) NOT NULL DEFAULT '',"
               "\"Last Import Date\" DATE NOT NULL DEFAULT '',"
               "\"Import Elapsed Time\" TEXT(12) NOT NULL DEFAULT '',"
               "\"InterNet Address\" TEXT(64) NOT NULL DEFAULT '',"
               "\"Import Name\" TEXT(64) NOT NULL DEFAULT '',"
               "\"Import Routine #\" TEXT(4) NOT NULL DEFAULT '',"
               "\"Import Interleave\" SMALLINT NOT NULL DEFAULT 0"
               " CHECK (\"Import Interleave\" BETWEEN -32768 AND 32767))";
    // The path is not part of the key: a category of a source has one path, but two categories may
    // name the same path and then share its files. WITHOUT ROWID stores the rows in key order.
    case Table::Category:
        return "CREATE TABLE CTGRY ("
               "\"Source Name\" TEXT(15) NOT NULL,"
               "\"Category Name\" TEXT(80) NOT NULL,"
               "\"Path Name\" TEXT(128) NOT NULL DEFAULT '',"
               "\"Date Time Modified\" TEXT(30) NOT NULL DEFAULT '',"
               "PRIMARY KEY (\"Source Name\", \"Category Name\")) WITHOUT ROWID";
    // The date is in the key, so one file name may stand twice in a path under different dates. It
    // cannot be NULL, so a blank date needs a value of its own. "Seen In Last Upload" may be NULL,
    // which passes the CHECK; an insert that omits the column gets 0, so a blank must be written
    // as NULL explicitly.
    case Table::Files:
        return "CREATE TABLE FILES ("
               "\"Source Name\" TEXT(15) NOT NULL,"
               "\"Path Name\" TEXT(128) NOT NULL,"
               "\"Date\" DATE NOT NULL,"
               "\"File Name\" TEXT(25) NOT NULL,"
               "\"Seen In Last Upload\" SMALLINT DEFAULT 0"
               " CHECK (\"Seen In Last Upload\" BETWEEN -32768 AND 32767),"
               "\"Description\" TEXT(128) NOT NULL DEFAULT '',"
               "PRIMARY KEY (\"Source Name\", \"Path Name\", \"Date\", \"File Name\")) WITHOUT ROWID";
    case Table::SourceExtra:
        // "FTP Size" is -1 when the server told none.
        return "CREATE TABLE SOURCEX ("
               "\"Source Name\" TEXT(15) NOT NULL,"
               "\"Listing Address\" TEXT NOT NULL DEFAULT '',"
               "\"ETag\" TEXT NOT NULL DEFAULT '',"
               "\"Last Modified\" TEXT NOT NULL DEFAULT '',"
               "\"FTP Modified\" TEXT NOT NULL DEFAULT '',"
               "\"FTP Size\" INTEGER NOT NULL DEFAULT -1,"
               "PRIMARY KEY (\"Source Name\")) WITHOUT ROWID";
    }
    return "";
}

namespace {
// A table's name inside its file, and the schema it is attached as.
struct Names {
    const char *inFile;
    const char *attachedAs;
};

Names namesOf(Table table)
{
    switch (table) {
    case Table::Source:
        return {"SOURCE", "source"};
    case Table::Category:
        return {"CTGRY", "ctgry"};
    case Table::Files:
        return {"FILES", "files"};
    case Table::SourceExtra:
        return {"SOURCEX", "sourcex"};
    }
    return {"", ""};
}
} // namespace

const char *tableName(Table table)
{
    return namesOf(table).inFile;
}

QString tableFileName(Table table)
{
    // For Table::Files this gives "FILES" + ".DB" = "FILES.DB".
    return QString::fromLatin1(tableName(table)) + QStringLiteral(".DB");
}

const char *tableSchemaName(Table table)
{
    return namesOf(table).attachedAs;
}

const char *tableFields(Table table)
{
    // The fields stand in the column order of tableDefinition(). Code that reads a result by
    // position depends on this order, so a new column has to be added in both places.
    switch (table) {
    case Table::Source:
        return "\"Source Name\", \"Source Description\", \"Selected\", \"Last Import Date\","
               " \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\","
               " \"Import Routine #\", \"Import Interleave\"";
    case Table::Category:
        return "\"Source Name\", \"Category Name\", \"Path Name\", \"Date Time Modified\"";
    case Table::Files:
        return "\"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\","
               " \"Description\"";
    case Table::SourceExtra:
        return "\"Source Name\", \"Listing Address\", \"ETag\", \"Last Modified\", \"FTP Modified\","
               " \"FTP Size\"";
    }
    return "";
}

} // namespace tarnwick
