/*
 * Sets up the table and triggers that note which categories of FILES.DB were written, and reads or
 * clears those notes. Each function first asks notesKept() whether the whole set is there. Only
 * keepWriteNotes() creates what is missing; the others then leave the file as it is and answer
 * without touching the notes table.
 */
#include "catalogue/files/FileWriteNotes.h"

namespace tarnwick::fileblocks {

namespace {
// The primary key allows one row a category, so with INSERT OR IGNORE a thousand writes to one
// category leave a single note.
constexpr const char *notesTable =
    "CREATE TABLE IF NOT EXISTS files.FILESWRITTEN ("
    "\"Source Name\" TEXT NOT NULL,"
    "\"Path Name\" TEXT NOT NULL,"
    "PRIMARY KEY (\"Source Name\", \"Path Name\")) WITHOUT ROWID";

// One trigger a kind of write; an update notes the row's category before
// and after, for it may have moved the row.
constexpr const char *triggers[] = {
    "CREATE TRIGGER files.FILES_WRITTEN_INSERT AFTER INSERT ON FILES BEGIN"
    " INSERT OR IGNORE INTO FILESWRITTEN VALUES (NEW.\"Source Name\", NEW.\"Path Name\"); END",
    "CREATE TRIGGER files.FILES_WRITTEN_UPDATE AFTER UPDATE ON FILES BEGIN"
    " INSERT OR IGNORE INTO FILESWRITTEN VALUES (OLD.\"Source Name\", OLD.\"Path Name\");"
    " INSERT OR IGNORE INTO FILESWRITTEN VALUES (NEW.\"Source Name\", NEW.\"Path Name\"); END",
    "CREATE TRIGGER files.FILES_WRITTEN_DELETE AFTER DELETE ON FILES BEGIN"
    " INSERT OR IGNORE INTO FILESWRITTEN VALUES (OLD.\"Source Name\", OLD.\"Path Name\"); END",
};

// True only when the table and all three triggers exist; nullopt when the schema cannot be read.
// With one trigger gone the count is 3 and the notes do not count as kept, since that kind of
// write would pass unnoted.
std::optional<bool> notesKept(const Database &db)
{
    Statement q = db.prepare(
        "SELECT count(*) = 4 FROM files.sqlite_master WHERE (type = 'trigger' AND tbl_name = 'FILES'"
        " AND name IN ('FILES_WRITTEN_INSERT', 'FILES_WRITTEN_UPDATE', 'FILES_WRITTEN_DELETE'))"
        " OR (type = 'table' AND name = 'FILESWRITTEN')");
    if (q.step() != SQLITE_ROW)
        return std::nullopt;
    return q.integer(0) == 1;
}

// Binds without a copy, so the caller's bytes must outlive the statement's last step.
void bindKept(Statement &statement, int index, const QByteArray &utf8)
{
    sqlite3_bind_text(statement.handle(), index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                      SQLITE_STATIC);
}
} // namespace

bool keepWriteNotes(Database &db)
{
    const std::optional<bool> kept = notesKept(db);
    if (!kept)
        return false;
    if (*kept)
        return true;
    // The triggers are created without IF NOT EXISTS, so any left from a partial set are dropped
    // first. A call after a failed one starts over: fewer than four objects are found, and the
    // statements up to the drops accept what already exists.
    if (!db.exec(notesTable)
        || !db.exec("INSERT OR IGNORE INTO files.FILESWRITTEN SELECT DISTINCT \"Source Name\", \"Path Name\""
                    " FROM files.FILEBLOCKS")
        || !db.exec("DROP TRIGGER IF EXISTS files.FILES_WRITTEN_INSERT")
        || !db.exec("DROP TRIGGER IF EXISTS files.FILES_WRITTEN_UPDATE")
        || !db.exec("DROP TRIGGER IF EXISTS files.FILES_WRITTEN_DELETE"))
        return false;
    for (const char *trigger : triggers)
        if (!db.exec(trigger))
            return false;
    return true;
}

std::optional<bool> unwrittenByOthers(const Database &db, const QByteArray &source, const QByteArray &path)
{
    const std::optional<bool> kept = notesKept(db);
    // Passes on both early answers: nullopt for a failed read, false for notes that are not kept.
    if (!kept || !*kept)
        return kept;
    Statement q = db.prepare(
        "SELECT 1 FROM files.FILESWRITTEN WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
    bindKept(q, 1, source);
    bindKept(q, 2, path);
    const int rc = q.step();
    // A row means the category is noted, and the end without a row that it is not. Other codes,
    // such as a busy database, must not pass for either.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return std::nullopt;
    return rc == SQLITE_DONE;
}

bool dropWriteNote(const Database &db, const QByteArray &source, const QByteArray &path)
{
    const std::optional<bool> kept = notesKept(db);
    // Without the notes there is nothing to take back, which is a success; only a failed read
    // gives false.
    if (!kept || !*kept)
        return kept.has_value();
    Statement del = db.prepare(
        "DELETE FROM files.FILESWRITTEN WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2");
    bindKept(del, 1, source);
    bindKept(del, 2, path);
    return del.run();
}

bool dropWriteNotes(const Database &db, const QString &source)
{
    const std::optional<bool> kept = notesKept(db);
    if (!kept || !*kept)
        return kept.has_value();
    Statement del = db.prepare("DELETE FROM files.FILESWRITTEN WHERE \"Source Name\" = ?1");
    del.bind(1, source);
    return del.run();
}

// Empties the table but leaves it and the triggers in place, so later writes are still noted.
bool dropAllWriteNotes(Database &db)
{
    const std::optional<bool> kept = notesKept(db);
    if (!kept || !*kept)
        return kept.has_value();
    return db.exec("DELETE FROM files.FILESWRITTEN");
}

} // namespace tarnwick::fileblocks
