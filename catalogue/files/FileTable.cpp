#include "catalogue/files/FileTable.h"

#include "catalogue/files/FileBlocks.h"
#include "catalogue/Transaction.h"

namespace tarnwick {

namespace {
// Binds without a copy: the bytes must stay until the statement is reset
// (markOrAdd keeps them for the whole call; run() and reset() clear the
// bindings). The copies of the usual binding were a tenth of the import.
void bindKept(Statement &statement, int index, const QByteArray &utf8)
{
    sqlite3_bind_text(statement.handle(), index, utf8.isNull() ? "" : utf8.constData(),
                      int(utf8.size()), SQLITE_STATIC);
}

void bindKey(Statement &statement, const QByteArray &source, const QByteArray &path,
             const QByteArray &date, const QByteArray &name)
{
    bindKept(statement, 1, source);
    bindKept(statement, 2, path);
    bindKept(statement, 3, date);
    bindKept(statement, 4, name);
}

constexpr const char *selectFields =
    "SELECT \"Source Name\", \"Path Name\", \"Date\", \"File Name\", \"Seen In Last Upload\","
    " \"Description\" FROM files.FILES";

FileRecord readFile(const Statement &row)
{
    FileRecord r;
    r.sourceName = row.text(0);
    r.pathName = row.text(1);
    r.date = dateFromKey(row.text(2));
    r.fileName = row.text(3);
    if (!row.isNull(4))
        r.seenInLastUpload = int(row.integer(4));
    r.description = row.text(5);
    return r;
}
} // namespace

FileTable::Mark FileTable::markOrAdd(const FileRecord &r)
{
    // A category's files share source and path: converted once for all of them.
    if (r.sourceName != source_.text)
        source_ = {r.sourceName, r.sourceName.toUtf8()};
    if (r.pathName != path_.text)
        path_ = {r.pathName, r.pathName.toUtf8()};
    // The description is converted only for a file that is added.
    return markOrAddWith(source_.utf8, path_.utf8, dateKeyUtf8(r.date), r.fileName.toUtf8(),
                         [&] { return r.description.toUtf8(); });
}

FileTable::Mark FileTable::markOrAdd(const QByteArray &source, const QByteArray &path,
                                     const QByteArray &date, const QByteArray &name,
                                     const QByteArray &description)
{
    return markOrAddWith(source, path, date, name, [&] { return description; });
}

template <class Description>
FileTable::Mark FileTable::markOrAddWith(const QByteArray &source, const QByteArray &path,
                                         const QByteArray &date, const QByteArray &name,
                                         const Description &descriptionOf)
{
    // A call outside a transaction is one of its own, so that the row and
    // its block are stored together.
    if (!cat_.inTransaction()) {
        Transaction transaction(cat_);
        if (!transaction)
            return Mark::Failed;
        const Mark mark = markOrAddWith(source, path, date, name, descriptionOf);
        if (mark == Mark::Failed)
            return mark;
        return transaction.commit() ? mark : Mark::Failed;
    }
    // Plain statements, no RETURNING: SQLite builds a temporary table for
    // every RETURNING run, which cost more than the lookup itself. An import
    // meets long runs of files with the same outcome (all new, all to mark,
    // all seen), so the statement that settled the last file is tried first:
    // one search per file in each kind of run.
    if (!insert_.valid()) {
        insert_ = cat_.database().prepare(
            "INSERT INTO files.FILES (\"Source Name\", \"Path Name\", \"Date\", \"File Name\","
            " \"Description\") VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT DO NOTHING");
        // A new file (0) that is marked leaves its block's new files; other
        // values than 0 and 1 (and blank) are rare and take a second statement.
        markNew_ = cat_.database().prepare(
            "UPDATE files.FILES SET \"Seen In Last Upload\" = 1 WHERE \"Source Name\" = ?1"
            " AND \"Path Name\" = ?2 AND \"Date\" = ?3 AND \"File Name\" = ?4"
            " AND \"Seen In Last Upload\" = 0");
        markOther_ = cat_.database().prepare(
            "UPDATE files.FILES SET \"Seen In Last Upload\" = 1 WHERE \"Source Name\" = ?1"
            " AND \"Path Name\" = ?2 AND \"Date\" = ?3 AND \"File Name\" = ?4"
            " AND \"Seen In Last Upload\" IS NOT 1 AND \"Seen In Last Upload\" IS NOT 0");
        seen_ = cat_.database().prepare(
            "SELECT \"Seen In Last Upload\" IS 1 FROM files.FILES WHERE \"Source Name\" = ?1"
            " AND \"Path Name\" = ?2 AND \"Date\" = ?3 AND \"File Name\" = ?4");
        if (!insert_.valid() || !markNew_.valid() || !markOther_.valid() || !seen_.valid()) {
            cat_.fail();
            insert_ = Statement();
            return Mark::Failed;
        }
    }
    Database &db = cat_.database();
    FileBlockKeeper &blocks = cat_.fileBlocks();
    if (!blocks.use(source, path)) {
        cat_.fail(blocks.lastError());
        return Mark::Failed;
    }

    // Each step: true when it settled the file into `mark` (left Failed on an
    // error), false to go on with the next.
    Mark mark = Mark::Failed;
    auto tryInsert = [&] {
        const QByteArray description = descriptionOf();
        bindKey(insert_, source, path, date, name);
        bindKept(insert_, 5, description);
        if (!insert_.run())
            return true;
        if (db.changes() != 1)
            return false;
        blocks.added(date, name);
        mark = Mark::Added;
        return true;
    };
    auto tryMark = [&] {
        bindKey(markNew_, source, path, date, name);
        if (!markNew_.run())
            return true;
        if (db.changes() == 1) {
            blocks.markedSeen(date, name);
            mark = Mark::Marked;
            return true;
        }
        bindKey(markOther_, source, path, date, name);
        if (!markOther_.run())
            return true;
        if (db.changes() == 1)
            mark = Mark::Marked;
        return db.changes() == 1;
    };
    auto trySeen = [&] {
        bindKey(seen_, source, path, date, name);
        const int rc = seen_.step();
        if (rc == SQLITE_ROW && seen_.integer(0) == 1)
            mark = Mark::Unchanged;
        seen_.reset();
        return rc == SQLITE_ROW ? mark == Mark::Unchanged : rc != SQLITE_DONE;
    };

    // Whatever order: a key that the insert finds taken and the update leaves
    // alone is seen already.
    bool settled = false;
    switch (last_) {
    case Mark::Added:
    case Mark::Failed:
        settled = tryInsert() || tryMark();
        break;
    case Mark::Marked:
        settled = tryMark() || trySeen() || tryInsert();
        break;
    case Mark::Unchanged:
        settled = trySeen() || tryMark() || tryInsert();
        break;
    }
    if (!settled)
        mark = Mark::Unchanged;
    if (mark == Mark::Failed) {
        cat_.fail();
        return mark;
    }
    last_ = mark;
    cat_.succeed();
    return mark;
}

Lookup<FileRecord> FileTable::find(const QString &sourceName, const QString &pathName,
                                   const QDate &date, const QString &fileName)
{
    Statement query = cat_.database().prepare(
        (QByteArray(selectFields)
         + " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2 AND \"Date\" = ?3"
           " AND \"File Name\" = ?4")
            .constData());
    query.bind(1, sourceName).bind(2, pathName).bind(3, dateKey(date)).bind(4, fileName);
    return cat_.reported(firstRow<FileRecord>(query, readFile));
}

std::optional<std::vector<FileRecord>> FileTable::ofCategory(const QString &sourceName,
                                                             const QString &pathName)
{
    Statement query = cat_.database().prepare(
        (QByteArray(selectFields)
         + " WHERE \"Source Name\" = ?1 AND \"Path Name\" = ?2"
           " ORDER BY \"Source Name\", \"Path Name\", \"Date\", \"File Name\"")
            .constData());
    query.bind(1, sourceName).bind(2, pathName);
    auto records = collectRows<FileRecord>(query, readFile);
    return cat_.reported(std::move(records));
}

std::optional<qint64> FileTable::count()
{
    Statement query = cat_.database().prepare("SELECT count(*) FROM files.FILES");
    std::optional<qint64> count;
    if (query.step() == SQLITE_ROW)
        count = query.integer(0);
    return cat_.reported(count);
}

bool FileTable::inOneTransaction(const std::function<bool()> &work)
{
    if (cat_.inTransaction())
        return work() ? cat_.succeed() : cat_.fail();
    Transaction transaction(cat_);
    if (!transaction)
        return false;
    if (!work())
        return cat_.fail(); // rolled back by the guard, which keeps the error
    return transaction.commit();
}

bool FileTable::deleteSource(const QString &sourceName)
{
    // The rows and their blocks go together.
    return inOneTransaction([&] {
        Statement del = cat_.database().prepare("DELETE FROM files.FILES WHERE \"Source Name\" = ?1");
        del.bind(1, sourceName);
        return cat_.fileBlocks().removeSource(sourceName) && del.run();
    });
}

bool FileTable::deleteAll()
{
    return inOneTransaction([&] {
        return cat_.fileBlocks().removeAll() && cat_.database().exec("DELETE FROM files.FILES");
    });
}

bool FileTable::rebuildBlocks(const QString &sourceName, const QString &pathName)
{
    return inOneTransaction([&] { return cat_.fileBlocks().rebuild(sourceName, pathName); });
}

} // namespace tarnwick
