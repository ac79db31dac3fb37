/*
 * Moves a whole catalogue between the SQLite table files and a PostgreSQL database, in either
 * direction. The destination must hold no rows, except that untouched delivered sources on the
 * server give way. Each direction does its checks first, reads its source inside one transaction,
 * streams table after table through COPY and commits the destination last. The helpers share one
 * column order: columnList names the columns, and columnCount, columnKind, serverRow and
 * bindFileRow go by position in it. Blank dates change form on the way, being empty text in the
 * files and NULL or -infinity on the server.
 */
#include "menu/CatalogueCopy.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/Delivery.h"
#include "catalogue/Schema.h"
#include "catalogue/files/SideFiles.h"
#include "catalogue/Transaction.h"
#include "catalogue/ServerAddress.h"
#include "catalogue/server/Pg.h"
#include "catalogue/server/PgSchema.h"

#include <QStringDecoder>
#include <QStringList>

namespace tarnwick {

namespace {

// fromServer sizes serverHas by this list but indexes it by the enum's value, so the value of each
// table must stay below the number of entries here.
constexpr Table allTables[] = {Table::Source, Table::Category, Table::Files, Table::SourceExtra};

// What a catalogue made before SOURCEX lacks without being any less a catalogue.
bool optionalTable(Table table)
{
    return table == Table::SourceExtra;
}

// The columns as both stores name them; SOURCE's own order comes first.
const char *columnList(Table table)
{
    // A column added, dropped or moved here must be followed in columnCount and columnKind,
    // because values are matched by position alone. The same text serves the SELECT, the INSERT
    // and both COPY commands.
    switch (table) {
    case Table::Source:
        return "rowid, \"Source Name\", \"Source Description\", \"Selected\", \"Last Import Date\","
               " \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\", \"Import Routine #\","
               " \"Import Interleave\"";
    case Table::Category:
        return "\"Source Name\", \"Category Name\", \"Path Name\", \"Date Time Modified\"";
    case Table::SourceExtra:
        // This list has to name six columns with the integer last, as columnCount and columnKind
        // assume.
        return tableFields(table);
    case Table::Files:
        break;
    }
    return "\"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\", \"Description\"";
}

int columnCount(Table table)
{
    switch (table) {
    case Table::Source:
        return 10;
    case Table::Category:
        return 4;
    case Table::Files:
    case Table::SourceExtra:
        break;
    }
    return 6;
}

// Where a table's dates are, and how a blank one is kept on the server.
enum class Kind { Text, Integer, BlankDateNull, BlankDateInfinite };

Kind columnKind(Table table, int column)
{
    // Columns count from 0 in the order of columnList: in SOURCE, 0 is rowid, 4 "Last Import Date"
    // and 9 "Import Interleave"; in FILES, 2 is "Date" and 4 "Seen In Last Upload".
    switch (table) {
    case Table::Source:
        if (column == 0 || column == 9)
            return Kind::Integer;
        return column == 4 ? Kind::BlankDateNull : Kind::Text;
    case Table::Category:
        // "Date Time Modified" travels as plain text too, so a blank one stays blank on both
        // sides.
        return Kind::Text;
    case Table::SourceExtra:
        return column == 5 ? Kind::Integer : Kind::Text;
    case Table::Files:
        break;
    }
    if (column == 4)
        return Kind::Integer;
    return column == 2 ? Kind::BlankDateInfinite : Kind::Text;
}

qint64 &counter(CatalogueCopy::Counts &counts, Table table)
{
    // Gives a reference, so that the copy loops can assign a table's row count directly into
    // copied_.
    switch (table) {
    case Table::Source:
        return counts.sources;
    case Table::Category:
        return counts.categories;
    case Table::SourceExtra:
        return counts.sourceExtras;
    case Table::Files:
        break;
    }
    return counts.files;
}

QString serverTable(Table table)
{
    return QString::fromLatin1(pg::quotedTableName(table));
}

// A stored text as UTF-8: kept as it is when it is UTF-8, else read as Latin-1.
QByteArray storedText(sqlite3_stmt *stmt, int column)
{
    // The text is asked for before its length, since sqlite3_column_bytes then counts the bytes of
    // that same UTF-8 form. A NULL gives a null pointer and length 0, which becomes an empty
    // array.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const QByteArray bytes(data ? data : "", sqlite3_column_bytes(stmt, column));
    // Stateless makes a sequence cut off at the end an error instead of something to be continued
    // by a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError can only be asked after it.
    // A lone byte E9 fails here, is read as Latin-1 "é" and leaves as the two bytes C3 A9.
    const QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return bytes;
    return QString::fromLatin1(bytes).toUtf8();
}

// One row of the files' table as the server's COPY takes it.
pg::Params serverRow(Table table, sqlite3_stmt *stmt)
{
    pg::Params row;
    const int n = columnCount(table);
    row.reserve(std::size_t(n));
    for (int c = 0; c < n; ++c) {
        // Asked before the value is read, because SQLite does not define the type of a column once
        // its value has been converted.
        const bool null = sqlite3_column_type(stmt, c) == SQLITE_NULL;
        switch (columnKind(table, c)) {
        case Kind::Integer:
            row.push_back(null ? pg::Param() : pg::Param(qint64(sqlite3_column_int64(stmt, c))));
            break;
        case Kind::BlankDateNull: {
            // Empty text and NULL both end as NULL on the server; bindFileRow brings them back as
            // empty text.
            const QByteArray date = storedText(stmt, c);
            row.push_back(date.isEmpty() ? pg::Param() : pg::Param(date));
            break;
        }
        case Kind::BlankDateInfinite:
            row.push_back(pg::Param(pg::serverDate(storedText(stmt, c))));
            break;
        case Kind::Text:
            row.push_back(null ? pg::Param() : pg::Param(storedText(stmt, c)));
            break;
        }
    }
    return row;
}

// Binds one row of the server's COPY to the files' INSERT; the texts stay
// the COPY's until the row is stored.
bool bindFileRow(Table table, sqlite3_stmt *insert, const pg::CopyOut &r)
{
    // Fewer or more fields than the INSERT has parameters would shift values or leave some
    // unbound, so the row is refused.
    if (r.fields() != columnCount(table))
        return false;
    for (int c = 0; c < columnCount(table); ++c) {
        const int index = c + 1;
        const Kind kind = columnKind(table, c);
        if (r.isNull(c)) {
            // The files keep a missing import date as empty text, so the server's NULL is turned
            // back here; in other columns NULL stays NULL.
            if (kind == Kind::BlankDateNull)
                sqlite3_bind_text(insert, index, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_null(insert, index);
            continue;
        }
        const QByteArrayView bytes = r.field(c);
        if (kind == Kind::Integer) {
            bool ok = false;
            // Text that is not a whole number in the 64-bit range makes the row fail rather than
            // store a 0.
            const qint64 value = bytes.toLongLong(&ok);
            if (!ok)
                return false;
            sqlite3_bind_int64(insert, index, value);
        } else if (kind == Kind::BlankDateInfinite && bytes == "-infinity") {
            // PostgreSQL sorts -infinity before all other dates and SQLite sorts empty text before
            // all other text, so the rows still arrive in key order after this change.
            sqlite3_bind_text(insert, index, "", 0, SQLITE_STATIC);
        } else {
            // SQLite binds NULL when it is given a null pointer, so an empty field without data is
            // pointed at "" to stay empty text.
            sqlite3_bind_text(insert, index, bytes.data() ? bytes.data() : "", int(bytes.size()), SQLITE_STATIC);
        }
    }
    return true;
}

// The order of the table files' key, so that each row goes in at the end of
// its table; the server's key columns sort bytewise ("C"), as SQLite's do.
const char *keyOrder(Table table)
{
    switch (table) {
    case Table::Source:
        return " ORDER BY rowid";
    case Table::Category:
        return " ORDER BY \"Source Name\", \"Category Name\"";
    case Table::SourceExtra:
        return " ORDER BY \"Source Name\"";
    case Table::Files:
        break;
    }
    return " ORDER BY \"Source Name\", \"Path Name\", \"Date\", \"File Name\"";
}

QByteArray selectFromFiles(Table table)
{
    return QByteArray("SELECT ") + columnList(table) + " FROM " + tableSchemaName(table) + '.' + tableName(table)
           + (table == Table::Source ? " ORDER BY rowid" : "");
}

QByteArray insertIntoFiles(Table table)
{
    // Builds numbered parameters, "?1, ?2, ?3, ?4" for the four columns of CTGRY; bindFileRow
    // binds column c to parameter c + 1.
    QByteArray marks;
    for (int c = 1; c <= columnCount(table); ++c)
        marks += (c > 1 ? ", ?" : "?") + QByteArray::number(c);
    return QByteArray("INSERT INTO ") + tableSchemaName(table) + '.' + tableName(table) + " (" + columnList(table)
           + ") VALUES (" + marks + ')';
}

// SOURCE as the first start of a program on the server leaves it: the
// delivered sources, in their order, every field as delivered, and nothing
// imported since. Which of them the menu preselects ("Selected") may have
// moved: the copy brings its own choice.
bool holdsOnlyDeliveredSources(pg::Connection &db)
{
    const std::vector<SourceRecord> delivered = deliveredSources().records;
    if (delivered.empty())
        return false;
    // The date is fetched as a test for NULL, which arrives as the text "t" or "f" and is compared
    // with the delivered record's isValid below.
    const pg::Result r = db.exec("SELECT \"Source Name\", \"Source Description\","
                                 " \"Last Import Date\" IS NULL, \"Import Elapsed Time\", \"InterNet Address\","
                                 " \"Import Name\", \"Import Routine #\", \"Import Interleave\""
                                 " FROM \"SOURCE\" ORDER BY rowid");
    // A failed query counts as a difference: the caller then keeps the rows and refuses the copy.
    // One source added or removed is enough to do the same.
    if (!r.ok() || r.rows() != int(delivered.size()))
        return false;
    for (int row = 0; row < r.rows(); ++row) {
        const SourceRecord &d = delivered[std::size_t(row)];
        const QStringList found = {r.text(row, 0), r.text(row, 1), r.text(row, 2), r.text(row, 3),
                                   r.text(row, 4), r.text(row, 5), r.text(row, 6), r.text(row, 7)};
        const QStringList wanted = {d.sourceName, d.sourceDescription,
                                    d.lastImportDate.isValid() ? QStringLiteral("f") : QStringLiteral("t"),
                                    d.importElapsedTime, d.internetAddress, d.importName, d.importRoutine,
                                    QString::number(d.importInterleave)};
        if (found != wanted)
            return false;
    }
    return true;
}

QString tableList(const QStringList &names)
{
    // Three names read as "A, B and C", a single one stands alone, and an empty list gives an
    // empty text.
    return names.size() > 1 ? names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ")
                                  + names.last()
                            : names.join(QString());
}

} // namespace

// serverName_ is the form of the connection string that goes into messages; server_ itself is only
// used to open the connection.
CatalogueCopy::CatalogueCopy(const Aliases &aliases, const QString &server)
    : aliases_(aliases), server_(server), serverName_(describeConnectionString(server))
{
}

bool CatalogueCopy::toServer()
{
    // The counts fill up table by table before the commit, so they describe a finished copy only
    // when the method returns true.
    copied_ = {};
    TableFilesCatalogue files(aliases_);
    for (Table t : allTables) {
        // Only SOURCEX may be absent. Another missing table ends the copy before the server is
        // contacted.
        if (!files.tableExists(t) && optionalTable(t))
            continue;
        if (!files.tableExists(t))
            return fail(QStringLiteral("%1: the table file is missing, so there is no catalogue to copy.")
                            .arg(files.path(t)));
        if (!files.open(t))
            return fail(files.lastError());
    }
    Database &local = files.database();
    // One snapshot of the three tables, even while an import writes to them.
    if (!local.exec("BEGIN"))
        return fail(local.lastError());

    pg::Connection db;
    if (!db.open(server_))
        return fail(QStringLiteral("The server (%1) cannot be reached: %2").arg(serverName_, db.lastError()));
    // Adds the connection's last error, so it has to be called right after the server call that
    // failed, before another one replaces that error.
    auto serverFailed = [&](const QString &what) {
        return fail(QStringLiteral("%1 on the server (%2): %3").arg(what, serverName_, db.lastError()));
    };
    pg::Transaction transaction(db);
    if (!transaction.active())
        return serverFailed(QStringLiteral("No transaction could begin"));
    // Runs inside the transaction: PostgreSQL undoes table creation like any other change, so a
    // copy that does not commit leaves no new tables behind.
    if (const Outcome created = pg::createMissingTables(db, {}); !created)
        return fail(QStringLiteral("The server (%1) cannot take the catalogue: %2").arg(serverName_, created.error));
    // A role that may not make tables finds SOURCEX only where someone made it.
    const bool serverExtras = pg::checkTable(db, Table::SourceExtra).state == pg::TableState::Matches;
    // Refuses rather than dropping the files' SOURCEX rows unnoticed. When the files have no
    // SOURCEX, the copy goes on with the other three tables.
    if (files.isOpen(Table::SourceExtra) && !serverExtras)
        return fail(QStringLiteral("The server (%1) cannot take the catalogue: the table %2 cannot be made there.")
                        .arg(serverName_, serverTable(Table::SourceExtra)));
    // LOCK fails on a table that does not exist, hence the two forms. EXCLUSIVE mode still lets
    // others read, but holds off their writes until the transaction ends.
    const char *lock = serverExtras ? "LOCK TABLE \"SOURCE\", \"CTGRY\", \"FILES\", \"SOURCEX\" IN EXCLUSIVE MODE"
                                    : "LOCK TABLE \"SOURCE\", \"CTGRY\", \"FILES\" IN EXCLUSIVE MODE";
    // Nobody else writes while the copy runs and is checked.
    if (!db.run(lock))
        return serverFailed(QStringLiteral("The tables cannot be locked"));
    // The search for rows comes after the lock; done earlier, another program could add rows
    // between the check and the copy.
    QStringList filled;
    for (Table t : allTables) {
        if (t == Table::SourceExtra && !serverExtras)
            continue;
        const pg::Result r = db.exec(("SELECT EXISTS (SELECT 1 FROM " + pg::quotedTableName(t) + ')').constData());
        if (!r.ok())
            return serverFailed(QStringLiteral("The table %1 cannot be read").arg(serverTable(t)));
        if (r.text(0, 0) == u"t")
            filled << serverTable(t);
    }
    // A program that connected first made SOURCE with the delivered sources;
    // the copy brings its own, so those few rows give way to it.
    if (filled == QStringList{serverTable(Table::Source)} && holdsOnlyDeliveredSources(db)) {
        // Part of the same transaction, so the delivered sources are back if a later step fails.
        if (!db.run("DELETE FROM \"SOURCE\""))
            return serverFailed(QStringLiteral("The delivered sources cannot be replaced"));
        filled.clear();
    }
    if (!filled.isEmpty())
        return fail(QStringLiteral("The catalogue on the server (%1) is not empty: %2 hold%3 rows. Nothing was "
                                   "copied; copy only into an empty database.")
                        .arg(serverName_, tableList(filled), filled.size() > 1 ? QString() : QStringLiteral("s")));

    // The copied sources bring their own rowid, which does not advance the server's sequence; the
    // setval after this loop does. With a highest rowid of 12 the next source gets 13, and with an
    // empty table it gets 1.
    for (Table t : allTables) {
        if (!files.isOpen(t))
            continue; // a table that is not there has no rows to copy
        Statement read = local.prepare(selectFromFiles(t).constData());
        if (!read.valid())
            return fail(QStringLiteral("%1: %2").arg(files.path(t), local.lastError()));
        // Naming the columns makes the COPY independent of the order in which the server's table
        // was created; serverRow supplies its values in this same order.
        const QByteArray sql = "COPY " + pg::quotedTableName(t) + " (" + columnList(t) + ") FROM STDIN";
        pg::CopyIn copy(db, sql.constData());
        if (!copy.active())
            return serverFailed(QStringLiteral("The table %1 cannot be written").arg(serverTable(t)));
        int rc;
        // The last result is kept because the loop ends both at the end of the table and on a read
        // error.
        while ((rc = read.step()) == SQLITE_ROW) {
            if (!copy.addRow(serverRow(t, read.handle())))
                return serverFailed(QStringLiteral("A row of %1 cannot be stored in %2")
                                        .arg(files.path(t), serverTable(t)));
        }
        // Without this test a table that was read only in part would be committed as if it were
        // whole.
        if (rc != SQLITE_DONE)
            return fail(QStringLiteral("%1 cannot be read: %2").arg(files.path(t), local.lastError()));
        // The server may report a bad row only when the COPY ends, so the rows count as stored
        // only after this succeeds.
        if (!copy.finish())
            return serverFailed(QStringLiteral("The rows of %1 cannot be stored in %2")
                                    .arg(files.path(t), serverTable(t)));
        counter(copied_, t) = copy.rowsCopied();
    }
    // New sources go after the copied ones.
    if (!db.run("SELECT setval(pg_get_serial_sequence('\"SOURCE\"', 'rowid'), COALESCE(max(rowid), 0) + 1, false)"
                " FROM \"SOURCE\""))
        return serverFailed(QStringLiteral("The order of the sources cannot be kept"));
    // Up to here other connections see none of the copied rows; the locks are released with the
    // commit.
    if (!transaction.commit())
        return serverFailed(QStringLiteral("The copy cannot be committed"));
    // Only ends the snapshot: the copy wrote nothing to the files, so the result is not needed.
    local.exec("COMMIT");
    error_.clear();
    return true;
}

bool CatalogueCopy::fromServer()
{
    copied_ = {};
    pg::Connection db;
    if (!db.open(server_))
        return fail(QStringLiteral("The server (%1) cannot be reached: %2").arg(serverName_, db.lastError()));
    auto serverFailed = [&](const QString &what) {
        return fail(QStringLiteral("%1 on the server (%2): %3").arg(what, serverName_, db.lastError()));
    };
    // PostgreSQL accepts an isolation level only before the transaction's first query, so it is
    // set at once. The default level would give each COPY a newer snapshot, and the tables might
    // then not fit together. Being read only, this transaction needs no commit.
    pg::Transaction transaction(db);
    // One snapshot of the three tables, even while an import writes to them.
    if (!transaction.active() || !db.run("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"))
        return serverFailed(QStringLiteral("No transaction could begin"));
    bool serverHas[std::size(allTables)] = {};
    for (Table t : allTables) {
        // All tables are checked before the folder is touched. A missing SOURCEX leaves its flag
        // false, and the copy loop passes over it; one that exists with other columns is refused
        // like the rest.
        const pg::TableCheck check = pg::checkTable(db, t);
        serverHas[int(t)] = check.state == pg::TableState::Matches;
        if (check.state == pg::TableState::Missing && optionalTable(t))
            continue;
        if (check.state == pg::TableState::Missing)
            return fail(QStringLiteral("The server (%1) holds no catalogue: there is no table %2.")
                            .arg(serverName_, serverTable(t)));
        if (check.state != pg::TableState::Matches)
            return fail(QStringLiteral("The table %1 on the server (%2) is not a catalogue table: %3.")
                            .arg(serverTable(t), serverName_, check.difference));
    }

    TableFilesCatalogue files(aliases_);
    Database &local = files.database();
    QStringList filled;
    for (Table t : allTables) {
        // Missing tables are no obstacle; they are created further down, once the existing ones
        // have proved writable and empty.
        if (!files.tableExists(t))
            continue;
        if (!files.open(t))
            return fail(files.lastError());
        if (!files.isWritable(t))
            return fail(QStringLiteral("%1: the table cannot be written (%2).").arg(files.path(t), files.writeProblem(t)));
        // One row is enough to refuse the folder, so the table is not counted.
        Statement any = local.prepare(
            (QByteArray("SELECT 1 FROM ") + tableSchemaName(t) + '.' + tableName(t) + " LIMIT 1").constData());
        // A statement that could not be prepared is given an error code, so it ends in the same
        // message as a failed read.
        const int rc = any.valid() ? any.step() : SQLITE_ERROR;
        if (rc == SQLITE_ROW)
            filled << files.path(t);
        else if (rc != SQLITE_DONE)
            return fail(QStringLiteral("%1 cannot be read: %2").arg(files.path(t), local.lastError()));
    }
    if (!filled.isEmpty())
        return fail(QStringLiteral("The catalogue in %1 is not empty: %2 hold%3 rows. Nothing was copied; copy "
                                   "only into a folder whose tables are empty or missing.")
                        .arg(aliases_.cica(), tableList(filled), filled.size() > 1 ? QString() : QStringLiteral("s")));
    // What a copy stopped half-way left: tables it was building, with their side files.
    QStringList tableFiles;
    for (Table t : allTables)
        tableFiles << tableFileName(t);
    // Comes after the check for rows, so a refused copy removes nothing.
    removeUnfinishedFiles(aliases_.cica(), tableFiles);
    // Whatever is not open by now did not exist. SOURCEX is created even when the server has none,
    // and then stays empty. Creation precedes the transaction below; a table left empty by a
    // failed copy does not stand in the way of another try.
    for (Table t : allTables) {
        if (files.isOpen(t))
            continue;
        if (!files.create(t) || !files.open(t))
            return fail(files.lastError());
    }

    // One transaction spans the rows of all tables, so that sources, categories and files appear
    // together at the commit.
    Transaction writing(files);
    if (!writing)
        return fail(files.lastError());
    for (Table t : allTables) {
        if (!serverHas[int(t)])
            continue;
        Statement insert = local.prepare(insertIntoFiles(t).constData());
        if (!insert.valid())
            return fail(QStringLiteral("%1: %2").arg(files.path(t), local.lastError()));
        // COPY can sort only when it is given a query, so the table is wrapped in a SELECT with
        // keyOrder's ORDER BY.
        const QByteArray sql = QByteArray("COPY (SELECT ") + columnList(t) + " FROM " + pg::quotedTableName(t)
                               + keyOrder(t) + ") TO STDOUT";
        pg::CopyOut copy(db, sql.constData());
        if (!copy.active())
            return serverFailed(QStringLiteral("The table %1 cannot be read").arg(serverTable(t)));
        while (copy.next()) {
            // The bound texts point into the COPY's current row, so the INSERT must run before
            // next() is called again.
            if (!bindFileRow(t, insert.handle(), copy))
                return fail(QStringLiteral("%1: a row of %2 on the server (%3) is not one of the catalogue's.")
                                .arg(files.path(t), serverTable(t), serverName_));
            if (!insert.run())
                return fail(QStringLiteral("%1: a row cannot be stored (%2).").arg(files.path(t), local.lastError()));
        }
        // next() gives false at the end and on failure alike; this tells a complete table from one
        // cut short, before its count is taken.
        if (!copy.ok())
            return serverFailed(QStringLiteral("The table %1 cannot be read").arg(serverTable(t)));
        counter(copied_, t) = copy.rowsCopied();
    }
    // Reached only after every table the server has was read to its end.
    if (!writing.commit())
        return fail(files.lastError());
    error_.clear();
    return true;
}

} // namespace tarnwick
