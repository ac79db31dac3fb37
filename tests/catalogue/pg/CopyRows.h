#pragma once

// The copy tests' rows: what to store in each table, and the tables' rows
// read back as text, so that equal dumps are equal tables.
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Schema.h"
#include "catalogue/server/Pg.h"
#include "catalogue/server/PgSchema.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QVariantList>

namespace copytest {

using namespace tarnwick;

constexpr Table allTables[] = {Table::Source, Table::Category, Table::Files, Table::SourceExtra};

inline const char *columns(Table table)
{
    switch (table) {
    case Table::Source:
        return "rowid, \"Source Name\", \"Source Description\", \"Selected\", \"Last Import Date\","
               " \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\", \"Import Routine #\","
               " \"Import Interleave\"";
    case Table::Category:
        return "\"Source Name\", \"Category Name\", \"Path Name\", \"Date Time Modified\"";
    case Table::SourceExtra:
        return tableFields(table);
    case Table::Files:
        break;
    }
    return "\"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\", \"Description\"";
}

// Rows to store: the table, then each field as it goes into the file; a
// QByteArray is stored as those bytes, a null QVariant as NULL.
struct Row {
    Table table;
    QVariantList fields;
};
using Rows = QList<Row>;

inline QByteArray bytes(const char *text)
{
    return QByteArray(text);
}

inline Row source(qint64 rowid, const char *name, const char *date)
{
    return {Table::Source, {rowid, bytes(name), bytes("desc"), bytes("Yes"), bytes(date), bytes("00:01:02"),
                            bytes("ftp.example.org"), bytes("IDX.TXT"), bytes("3"), 250}};
}

inline Row extras(const char *name, const char *address, const char *etag, qint64 size)
{
    return {Table::SourceExtra,
            {bytes(name), bytes(address), bytes(etag), bytes("Tue, 29 Dec 2026 04:00:00 GMT"), bytes("20261229040000"), size}};
}

inline Row category(const QByteArray &name, const QByteArray &path)
{
    return {Table::Category, {bytes("SIMTEL"), name, path, bytes("1999-12-31 23:59")}};
}

inline Row file(const char *date, const QByteArray &name, const QVariant &seen, const QByteArray &description)
{
    return {Table::Files, {bytes("SIMTEL"), bytes("/pub/msdos"), bytes(date), name, seen, description}};
}

// Each row of every table, each field as its type and bytes: equal dumps are equal tables.
inline QStringList dumpFiles(const Aliases &aliases)
{
    TableFilesCatalogue cat(aliases);
    QStringList rows;
    for (Table t : allTables) {
        if (!cat.tableExists(t)) {
            rows << QStringLiteral("%1 missing").arg(QLatin1String(tableName(t)));
            continue;
        }
        if (!cat.open(t))
            return {cat.lastError()};
        const QStringList names = QString::fromLatin1(columns(t)).split(QStringLiteral(", "));
        QStringList parts;
        for (const QString &c : names)
            parts << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(c);
        const QByteArray sql = QStringLiteral("SELECT %1 FROM %2.%3 ORDER BY %4")
                                   .arg(parts.join(QStringLiteral(" || '|' || ")), QLatin1String(tableSchemaName(t)),
                                        QLatin1String(tableName(t)), t == Table::Source ? "rowid" : columns(t))
                                   .toUtf8();
        Statement q = cat.database().prepare(sql.constData());
        if (!q.valid())
            return {cat.database().lastError()};
        while (q.step() == SQLITE_ROW)
            rows << QLatin1String(tableName(t)) + u' ' + q.text(0);
    }
    return rows;
}

// The server's tables as text, or which are missing.
inline QStringList dumpServer(pg::Connection &db)
{
    QStringList rows;
    for (Table t : allTables) {
        const QByteArray name = pg::quotedTableName(t);
        const pg::Result exists = db.exec("SELECT to_regclass($1) IS NOT NULL", {name});
        if (exists.text(0, 0) != u"t") {
            rows << QString::fromLatin1(name) + QStringLiteral(" missing");
            continue;
        }
        const pg::Result r = db.exec(("SELECT * FROM " + name + " ORDER BY 1, 2, 3").constData());
        if (!r.ok())
            return {db.lastError()};
        for (int row = 0; row < r.rows(); ++row) {
            QStringList fields;
            for (int c = 0; c < r.columns(); ++c)
                fields << (r.isNull(row, c) ? QStringLiteral("NULL") : r.text(row, c));
            rows << QString::fromLatin1(name) + u' ' + fields.join(u'|');
        }
    }
    return rows;
}

// The rows of the table files and the names of the files, leaving out the
// side files SQLite makes and removes as it opens and closes a table.
inline QStringList filesState(const Aliases &aliases)
{
    QStringList names;
    QDirIterator it(aliases.cica(), QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")))
            names << name;
    }
    names.sort();
    return dumpFiles(aliases) + names;
}

} // namespace copytest
