/*
 * Maps the rows of source.SOURCE to SourceRecord and back, with the rowid as the record's id and
 * as the table order. The reading methods share one column list and one row reader, and the
 * writing methods each prepare their own statement. Results go through the catalogue, which notes
 * success or the error. No method starts a transaction, so a caller that changes several things
 * together opens one around the calls.
 */
#include "catalogue/files/SourceTable.h"

#include "catalogue/files/FileTable.h"

namespace tarnwick {

namespace {
// readSource() takes these columns by position, so a column added or moved here has to be changed
// there as well.
constexpr const char *selectAll =
    "SELECT rowid, \"Source Name\", \"Source Description\", \"Selected\", \"Last Import Date\","
    " \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\", \"Import Routine #\","
    " \"Import Interleave\" FROM source.SOURCE";

SourceRecord readSource(const Statement &row)
{
    SourceRecord r;
    r.id = row.integer(0);
    r.sourceName = row.text(1);
    r.sourceDescription = row.text(2);
    r.selected = row.text(3);
    // The date is stored as the text key that dateKey() makes in append() and stampImport().
    r.lastImportDate = dateFromKey(row.text(4));
    r.importElapsedTime = row.text(5);
    r.internetAddress = row.text(6);
    r.importName = row.text(7);
    r.importRoutine = row.text(8);
    r.importInterleave = int(row.integer(9));
    return r;
}
} // namespace

std::optional<std::vector<SourceRecord>> SourceTable::all()
{
    Statement query = cat_.database().prepare((QByteArray(selectAll) + " ORDER BY rowid").constData());
    // All or nothing: a step that fails midway gives nullopt, not the rows read so far.
    auto records = collectRows<SourceRecord>(query, readSource);
    return cat_.reported(std::move(records));
}

Lookup<SourceRecord> SourceTable::findFirst(const char *condition, const QString &value)
{
    // The condition becomes part of the SQL, so it must be fixed text with ?1 in it; only the
    // value is bound. Of two records with the same name at rowids 3 and 7, the one at 3 is found.
    const QByteArray sql = QByteArray(selectAll) + " WHERE " + condition + " ORDER BY rowid LIMIT 1";
    Statement query = cat_.database().prepare(sql.constData());
    query.bind(1, value);
    return cat_.reported(firstRow<SourceRecord>(query, readSource));
}

Lookup<SourceRecord> SourceTable::findByName(const QString &sourceName)
{
    return findFirst("\"Source Name\" = ?1", sourceName);
}

Lookup<SourceRecord> SourceTable::findByDescription(const QString &description)
{
    return findFirst("\"Source Description\" = ?1", description);
}

// An id that is not in the table changes nothing and still succeeds; the same holds for
// stampImport(). Only update() checks for it.
bool SourceTable::setSelected(qint64 id, const QString &selected)
{
    Statement update = cat_.database().prepare(
        "UPDATE source.SOURCE SET \"Selected\" = ?1 WHERE rowid = ?2");
    update.bind(1, selected).bind(2, id);
    return update.run() ? cat_.succeed() : cat_.fail();
}

bool SourceTable::stampImport(qint64 id, const QString &elapsedTime, const QDate &date)
{
    Statement update = cat_.database().prepare(
        "UPDATE source.SOURCE SET \"Import Elapsed Time\" = ?1, \"Last Import Date\" = ?2"
        " WHERE rowid = ?3");
    update.bind(1, elapsedTime).bind(2, dateKey(date)).bind(3, id);
    return update.run() ? cat_.succeed() : cat_.fail();
}

Lookup<SourceRecord> SourceTable::findById(qint64 id)
{
    Statement query = cat_.database().prepare((QByteArray(selectAll) + " WHERE rowid = ?1").constData());
    query.bind(1, id);
    return cat_.reported(firstRow<SourceRecord>(query, readSource));
}

// Leaves "Selected", the last import date and the elapsed time alone, so a record read before an
// import cannot overwrite what stampImport() wrote meanwhile.
bool SourceTable::update(const SourceRecord &r)
{
    Statement update = cat_.database().prepare(
        "UPDATE source.SOURCE SET \"Source Name\" = ?1, \"Source Description\" = ?2,"
        " \"InterNet Address\" = ?3, \"Import Name\" = ?4, \"Import Routine #\" = ?5,"
        " \"Import Interleave\" = ?6 WHERE rowid = ?7");
    update.bind(1, r.sourceName)
        .bind(2, r.sourceDescription)
        .bind(3, r.internetAddress)
        .bind(4, r.importName)
        .bind(5, r.importRoutine)
        .bind(6, qint64(r.importInterleave))
        .bind(7, r.id);
    if (!update.run())
        return cat_.fail();
    // SQLite counts the rows matched, even when the new values equal the old ones, so 0 means that
    // the id is gone. The count belongs to the connection's latest change, so no other write may
    // come in between.
    if (cat_.database().changes() == 0)
        return cat_.fail(QStringLiteral("%1: the source is no longer in the table.").arg(cat_.path(Table::Source)));
    return cat_.succeed();
}

// Deleting an id that is not there succeeds.
bool SourceTable::remove(qint64 id)
{
    Statement remove = cat_.database().prepare("DELETE FROM source.SOURCE WHERE rowid = ?1");
    remove.bind(1, id);
    return remove.run() ? cat_.succeed() : cat_.fail();
}

// The record's own id is not written: SQLite picks the rowid, normally one above the largest in
// use.
bool SourceTable::append(const SourceRecord &r, qint64 *id)
{
    Statement insert = cat_.database().prepare(
        "INSERT INTO source.SOURCE (\"Source Name\", \"Source Description\", \"Selected\","
        " \"Last Import Date\", \"Import Elapsed Time\", \"InterNet Address\", \"Import Name\","
        " \"Import Routine #\", \"Import Interleave\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    insert.bind(1, r.sourceName)
        .bind(2, r.sourceDescription)
        .bind(3, r.selected)
        .bind(4, dateKey(r.lastImportDate))
        .bind(5, r.importElapsedTime)
        .bind(6, r.internetAddress)
        .bind(7, r.importName)
        .bind(8, r.importRoutine)
        .bind(9, qint64(r.importInterleave));
    if (!insert.run())
        return cat_.fail();
    if (id)
        *id = sqlite3_last_insert_rowid(cat_.database().handle());
    return cat_.succeed();
}

} // namespace tarnwick
