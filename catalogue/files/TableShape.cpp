/*
 * Compares a table in a database file with its definition by reducing both to a Shape.
 * tableDifference() reads the file's side through readShape(), and definedShape() puts tables made
 * from the definitions in memory through that same function, so spelling is evened out alike on
 * both sides. The definitions' shapes are kept for the life of the process, while the file is read
 * afresh at each call. A schema that cannot be read travels up as nullopt; a table that is not
 * there is no such failure, but a Shape with exists false.
 */
#include "catalogue/files/TableShape.h"

#include "catalogue/Schema.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <mutex>

namespace tarnwick {

namespace {

// The declaration is compared as one text. Its default keeps the spelling of the schema, so
// DEFAULT 'a' and DEFAULT 'A' count as different.
struct Column {
    QString name;
    QString declaration; // "TEXT(15) NOT NULL DEFAULT ''", spaces and letter case evened out
    int pk = 0;          // place in the primary key, from 1; 0 for none
};

struct Shape {
    bool exists = false;
    bool rowid = false;
    std::vector<Column> columns;
    QString primaryKey;  // "(\"Source Name\" BINARY, ...)", "" for none
    QStringList uniques; // the same for every other unique key, sorted
};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Takes a row of type, NOT NULL and default in columns 1 to 3, the order in which readShape()
// selects them. A type "text (15)" with 1 and '' gives "TEXT(15) NOT NULL DEFAULT ''". A null in
// column 3 means no default at all, which is not the same as the default ''.
QString declaration(const Statement &row)
{
    QString text = row.text(1).simplified().remove(QLatin1Char(' ')).toUpper();
    if (row.integer(2))
        text += QStringLiteral(" NOT NULL");
    if (!row.isNull(3))
        text += QStringLiteral(" DEFAULT ") + row.text(3);
    return text;
}

// The key columns of an index with their collation and order.
std::optional<QString> keyOf(const Database &db, const QByteArray &schema, const QString &index)
{
    // key = 1 leaves out the columns SQLite adds to an index to find the row, such as the rowid:
    // they are no part of what must be unique.
    Statement q = db.prepare("SELECT name, coll, \"desc\" FROM pragma_index_xinfo(?1, ?2)"
                             " WHERE key = 1 ORDER BY seqno");
    q.bind(1, index).bind(2, schema);
    QStringList parts;
    int rc;
    while ((rc = q.step()) == SQLITE_ROW)
        parts << quoted(q.text(0)) + QLatin1Char(' ') + q.text(1).toUpper()
                + (q.integer(2) ? QStringLiteral(" DESC") : QString());
    // The loop ends on an error too, and a key cut short by one must not pass for a key of fewer
    // columns.
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

std::optional<Shape> readShape(const Database &db, const QByteArray &schema, const char *table)
{
    Shape shape;
    Statement found = db.prepare(("SELECT name FROM \"" + schema
                                  + "\".sqlite_master WHERE type = 'table' AND name = ?1"
                                    " COLLATE NOCASE")
                                     .constData());
    found.bind(1, QByteArray(table));
    const int rc = found.valid() ? found.step() : SQLITE_ERROR;
    if (rc == SQLITE_DONE)
        return shape;
    if (rc != SQLITE_ROW)
        return std::nullopt;
    shape.exists = true;
    // The lookup still stands on its row; putting an empty statement in its place ends that read
    // before the next ones begin.
    found = Statement();
    // Names in SQL match without regard to case: ours stands for the file's.
    const QByteArray name(table);

    Statement columns = db.prepare(
        "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1, ?2)"
        " ORDER BY cid");
    columns.bind(1, name).bind(2, schema);
    auto read = collectRows<Column>(columns, [](const Statement &row) {
        return Column{row.text(0), declaration(row), int(row.integer(4))};
    });
    if (!read)
        return std::nullopt;
    shape.columns = std::move(*read);

    // A partial unique index binds only some of the rows, so it neither meets a unique key of the
    // definition nor counts as an extra one.
    Statement indexes = db.prepare("SELECT name, origin FROM pragma_index_list(?1, ?2)"
                                   " WHERE \"unique\" = 1 AND partial = 0");
    indexes.bind(1, name).bind(2, schema);
    using Index = std::pair<QString, QString>;
    auto unique = collectRows<Index>(indexes, [](const Statement &row) {
        return Index{row.text(0), row.text(1)};
    });
    if (!unique)
        return std::nullopt;
    for (const auto &[index, origin] : *unique) {
        const std::optional<QString> key = keyOf(db, schema, index);
        if (!key)
            return std::nullopt;
        // The origin tells the primary key's index from the others. Whether one of those comes
        // from a UNIQUE clause or from CREATE UNIQUE INDEX makes no difference here.
        if (origin == u"pk")
            shape.primaryKey = *key;
        else
            shape.uniques << *key;
    }
    shape.uniques.sort();
    // A WITHOUT ROWID table has no rowid to select.
    shape.rowid = db.prepare(("SELECT rowid FROM \"" + schema + "\".\"" + name + '"')
                                 .constData())
                      .valid();
    return shape;
}

// The definitions' shapes, read once from tables made in memory.
const Shape &definedShape(Table table)
{
    static std::once_flag once;
    static std::map<Table, Shape> shapes;
    std::call_once(once, [] {
        Database db;
        db.open(QStringLiteral(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY);
        // A Table value missing from this list would get an empty Shape, and then every column of
        // its file would be reported as extra.
        for (Table t : {Table::Source, Table::Category, Table::Files, Table::SourceExtra}) {
            db.exec(tableDefinition(t));
            shapes[t] = readShape(db, "main", tableName(t)).value_or(Shape());
        }
    });
    return shapes[table];
}

QString columnList(const std::vector<Column> &columns)
{
    QStringList names;
    for (const Column &c : columns)
        names << quoted(c.name);
    return names.join(QStringLiteral(", "));
}

} // namespace

std::optional<QString> tableDifference(const Database &db, const char *schema, Table table)
{
    const std::optional<Shape> found = readShape(db, schema, tableName(table));
    if (!found)
        return std::nullopt;
    const Shape &want = definedShape(table);
    const Shape &have = *found;
    if (!have.exists)
        return QStringLiteral("no such table: %1.%2")
            .arg(QLatin1String(tableSchemaName(table)), QLatin1String(tableName(table)));

    QStringList differences;
    // Columns are paired by lower-case name, so their order is no difference. Each pair found
    // leaves the map, and what remains are the columns only the file has. The pointers reach into
    // `found`, which outlives the map.
    std::map<QString, const Column *> haveByName;
    for (const Column &c : have.columns)
        haveByName[c.name.toLower()] = &c;
    QStringList missing;
    for (const Column &c : want.columns) {
        const auto it = haveByName.find(c.name.toLower());
        if (it == haveByName.end()) {
            missing << quoted(c.name);
            continue;
        }
        if (it->second->declaration != c.declaration)
            differences << QStringLiteral("the column %1 is %2 instead of %3")
                               .arg(quoted(c.name), it->second->declaration, c.declaration);
        haveByName.erase(it);
    }
    // Put in front, since a missing column matters before a column declared otherwise.
    if (!missing.isEmpty())
        differences.prepend(QStringLiteral("it lacks the column%1 %2")
                                .arg(missing.size() > 1 ? QStringLiteral("s") : QString(),
                                     missing.join(QStringLiteral(", "))));
    if (!haveByName.empty()) {
        std::vector<Column> extra;
        // Goes through the columns and not the map, to name the extra ones in the table's order
        // rather than by alphabet.
        for (const Column &c : have.columns)
            if (haveByName.count(c.name.toLower()))
                extra.push_back(c);
        differences << QStringLiteral("it has the column%1 %2 of no such name in the table")
                           .arg(extra.size() > 1 ? QStringLiteral("s") : QString(), columnList(extra));
    }
    // Column names match without regard to case, in keys too.
    auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    auto among = [&](const QString &key, const QStringList &keys) {
        return std::any_of(keys.begin(), keys.end(), [&](const QString &k) { return same(k, key); });
    };
    if (!same(have.primaryKey, want.primaryKey))
        differences << (have.primaryKey.isEmpty()
                            ? QStringLiteral("it has no primary key %1").arg(want.primaryKey)
                            : QStringLiteral("its primary key is %1 instead of %2")
                                  .arg(have.primaryKey, want.primaryKey));
    // Keys are looked for in both directions: this loop finds those the file lacks, the next one
    // those it has beyond the definition.
    for (const QString &key : want.uniques)
        if (!among(key, have.uniques))
            differences << QStringLiteral("it has no unique key %1").arg(key);
    for (const QString &key : have.uniques)
        if (!among(key, want.uniques))
            differences << QStringLiteral("it has a unique key %1 of its own").arg(key);
    if (have.rowid != want.rowid)
        differences << (want.rowid ? QStringLiteral("it is a table WITHOUT ROWID")
                                   : QStringLiteral("it is a table with a rowid, not WITHOUT ROWID"));
    // With nothing collected the join gives "", the answer for a table that matches.
    return differences.join(QStringLiteral("; "));
}

} // namespace tarnwick
