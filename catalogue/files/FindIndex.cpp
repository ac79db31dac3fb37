/*
 * Makes, attaches, checks and removes the index file, and keeps each source's record and tables in
 * it. attach() creates a missing file when it is to write, and isCurrent() then tells whether the
 * attached file has the expected stamps and columns. The functions for parts work through the
 * schema name "find", so they need an attached index, and createPart() and dropPart() leave the
 * transaction to their caller. The day functions turn dates into the numbers that row ids are
 * built from, and back.
 */
#include "catalogue/files/FindIndex.h"

#include "catalogue/files/FileTable.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace tarnwick {

namespace {
// create() stamps the file with this and isCurrent() compares it, so a changed value makes
// existing index files count as foreign.
constexpr int applicationId = 0x54524e46; // "TRNF"

QByteArray uri(const QString &file, const char *mode)
{
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toUtf8() + "?mode=" + mode;
}

bool create(const QString &file, QString *error)
{
    // The process id keeps two processes from building in the same partial file.
    const QString partial =
        file + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    bool ok;
    {
        // The block closes the database before the rename, so that the moved file is complete
        // without its WAL. auto_vacuum must be set before the first table exists, hence its place
        // at the head of the chain.
        Database fresh;
        // Parts dropped give their pages back to the file system.
        ok = fresh.open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
            && fresh.exec("PRAGMA auto_vacuum = INCREMENTAL")
            && fresh.exec("PRAGMA journal_mode = WAL")
            && fresh.exec(("PRAGMA application_id = " + QByteArray::number(applicationId)).constData())
            && fresh.exec(("PRAGMA user_version = " + QByteArray::number(FindIndex::schemaVersion)).constData())
            && fresh.exec("CREATE TABLE parts (id INTEGER PRIMARY KEY, source TEXT NOT NULL UNIQUE,"
                          " shift INTEGER NOT NULL)")
            && fresh.exec("CREATE TABLE paths (part INTEGER NOT NULL, n INTEGER NOT NULL, path TEXT NOT NULL,"
                          " PRIMARY KEY (part, n), UNIQUE (part, path)) WITHOUT ROWID");
        if (!ok && error)
            *error = QStringLiteral("%1: the index cannot be created (%2).").arg(file, fresh.lastError());
    }
    // QFile::rename() does not overwrite. If it fails because another process has put its index
    // there first, that file is used and ours is removed below.
    if (ok && !QFile::rename(partial, file) && !QFileInfo::exists(file)) {
        if (error)
            *error = QStringLiteral("%1: the index cannot be created.").arg(file);
        ok = false;
    }
    QFile::remove(partial);
    return ok;
}

qint64 pragmaValue(Database &db, const char *sql)
{
    Statement query = db.prepare(sql);
    return query.step() == SQLITE_ROW ? query.integer(0) : -1;
}
} // namespace

QByteArray columnBytes(const Statement &statement, int column)
{
    // SQLite gives a null pointer for NULL and for a zero-length blob; both become an empty array
    // that is not null.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(statement.handle(), column));
    return data ? QByteArray(data, sqlite3_column_bytes(statement.handle(), column)) : QByteArray("");
}

QString FindIndex::fileName()
{
    return QStringLiteral("tarnwick-find.db");
}

QString FindIndex::path(const Aliases &aliases)
{
    return aliases.filePath(QStringLiteral(":cica:"), fileName());
}

FindIndex::Attached FindIndex::attach(Database &db, const QString &file, bool write)
{
    const auto failed = [](const QString &why) { return Attached{false, why}; };
    // Also what it leaves in errorCode() tells no damaged index, which
    // would be removed and made anew.
    if (db.refuses(file))
        return failed(db.lastError());
    QString error;
    if (write && !QFileInfo::exists(file) && !create(file, &error))
        return failed(error);
    if (!write && !QFileInfo::exists(file))
        return failed(QStringLiteral("%1: the catalogue has no index yet.").arg(file));
    bool attached = db.attach(uri(file, write ? "rw" : "ro"), "find");
    if (attached && !write) {
        // WAL wants to write its shared memory even to read; in a folder
        // that cannot be written the file is read as it stands, which there
        // nothing changes.
        Statement probe = db.prepare("SELECT count(*) FROM find.sqlite_master");
        const int rc = probe.valid() ? probe.step() : db.errorCode();
        // The statement is finalized first, as SQLite will not detach a database that is still
        // being read.
        probe = Statement();
        // The low byte is the primary result code: SQLITE_READONLY_CANTINIT, 1288, becomes 8,
        // SQLITE_READONLY.
        const int code = (rc == SQLITE_ROW ? SQLITE_OK : db.errorCode()) & 0xff;
        if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN) {
            detach(db);
            attached = db.attach(uri(file, "ro") + "&immutable=1", "find");
        }
    }
    if (!attached)
        return failed(QStringLiteral("%1: %2.").arg(file, db.lastError()));
    // In WAL mode NORMAL does not sync at each commit: a power loss can undo the last commits but
    // does not damage the file.
    if (write)
        db.exec("PRAGMA find.synchronous = NORMAL");
    return Attached{true, {}};
}

void FindIndex::detach(Database &db)
{
    db.exec("DETACH DATABASE find");
}

bool FindIndex::isCurrent(Database &db)
{
    if (pragmaValue(db, "PRAGMA find.application_id") != applicationId
        || pragmaValue(db, "PRAGMA find.user_version") != schemaVersion)
        return false;
    // LIMIT 0 returns no rows, but preparing the query fails if a table or column is missing.
    Statement probe = db.prepare("SELECT p.id, p.source, p.shift, q.part, q.n, q.path"
                                 " FROM find.parts p, find.paths q LIMIT 0");
    return probe.valid() && probe.step() == SQLITE_DONE;
}

bool FindIndex::remove(const QString &file)
{
    bool ok = true;
    for (const char *suffix : {"-wal", "-shm", "-journal", ""}) {
        const QString name = file + QLatin1String(suffix);
        // The removal stands left of the && so that one failure does not keep the remaining files
        // from being tried.
        if (QFileInfo::exists(name))
            ok = QFile::remove(name) && ok;
    }
    return ok;
}

std::optional<std::vector<FindIndex::Part>> FindIndex::parts(Database &db)
{
    Statement query = db.prepare("SELECT id, source, shift FROM find.parts ORDER BY id");
    return collectRows<Part>(query, [](const Statement &row) {
        return Part{row.integer(0), row.text(1), int(row.integer(2))};
    });
}

std::optional<FindIndex::Part> FindIndex::part(Database &db, const QString &sourceName)
{
    Statement query = db.prepare("SELECT id, source, shift FROM find.parts WHERE source = ?1");
    query.bind(1, sourceName);
    if (query.step() == SQLITE_ROW)
        return Part{query.integer(0), query.text(1), int(query.integer(2))};
    return std::nullopt;
}

QByteArray FindIndex::table(char kind, qint64 part)
{
    return "find." + QByteArray(1, kind) + QByteArray::number(part);
}

std::optional<FindIndex::Part> FindIndex::createPart(Database &db, const QString &sourceName, int shift)
{
    Statement insert = db.prepare("INSERT INTO find.parts (source, shift) VALUES (?1, ?2)");
    insert.bind(1, sourceName).bind(2, qint64(shift));
    if (!insert.run())
        return std::nullopt;
    // Read before the tables are made, since later inserts on this connection can replace the
    // value.
    const Part made{sqlite3_last_insert_rowid(db.handle()), sourceName, shift};
    const QByteArray words = "CREATE VIRTUAL TABLE " + table('w', made.id)
        + " USING fts5(t, content='', columnsize=0, tokenize='" + wordsTokenizer + "')";
    // detail=none records which rows hold a trigram but not where, so this table cannot answer
    // phrase queries.
    const QByteArray names = "CREATE VIRTUAL TABLE " + table('t', made.id)
        + " USING fts5(x, content='', columnsize=0, detail=none, tokenize='" + namesTokenizer + "')";
    const QByteArray keys = "CREATE TABLE " + table('d', made.id) + " (block INTEGER PRIMARY KEY, keys BLOB NOT NULL)";
    const QByteArray fresh = "CREATE TABLE " + table('n', made.id) + " (block INTEGER PRIMARY KEY, ids BLOB NOT NULL)";
    if (!db.exec(words.constData()) || !db.exec(names.constData()) || !db.exec(keys.constData())
        || !db.exec(fresh.constData()))
        return std::nullopt;
    // Sixteen times FTS5's default of pending words before it writes a
    // segment: a pass adds many rows, and every segment must be merged later.
    for (char kind : {'w', 't'}) {
        // FTS5 takes settings as an insert into a hidden column named like the table, without its
        // schema: for part 7, "INSERT INTO find.w7 (w7, rank)".
        const QByteArray name = table(kind, made.id);
        const QByteArray column = name.mid(name.indexOf('.') + 1);
        if (!db.exec(("INSERT INTO " + name + " (" + column + ", rank) VALUES ('hashsize', 16777216)").constData()))
            return std::nullopt;
    }
    return made;
}

bool FindIndex::dropPart(Database &db, const Part &part)
{
    for (char kind : {'w', 't', 'n', 'd'})
        if (!db.exec(("DROP TABLE IF EXISTS " + table(kind, part.id)).constData()))
            return false;
    Statement paths = db.prepare("DELETE FROM find.paths WHERE part = ?1");
    paths.bind(1, part.id);
    Statement record = db.prepare("DELETE FROM find.parts WHERE id = ?1");
    record.bind(1, part.id);
    return paths.run() && record.run();
}

qint64 FindIndex::julianDayOffset()
{
    // One less than the Julian day of 1000-01-01, so that this date is day 1 and 0 stays free for
    // "no date".
    static const qint64 offset = QDate(1000, 1, 1).toJulianDay() - 1;
    return offset;
}

// "1000-02-01" splits into 1000, 2 and 1 and gives 32. "2023-02-30" has the right form but makes
// an invalid QDate, so it gives 0.
qint64 FindIndex::day(QByteArrayView key)
{
    if (key.size() != 10 || key[4] != '-' || key[7] != '-')
        return 0;
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8};
    const int lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (key[i] < '0' || key[i] > '9')
                return 0;
            parts[p] = parts[p] * 10 + (key[i] - '0');
        }
    }
    return parts[0] >= 1000 ? day(QDate(parts[0], parts[1], parts[2])) : 0;
}

qint64 FindIndex::day(const QDate &date)
{
    if (!date.isValid() || date.year() < 1000 || date.year() > 9999)
        return 0;
    return date.toJulianDay() - julianDayOffset();
}

QString FindIndex::dateKey(qint64 day)
{
    // The namespace is spelled out because the member of the same name would hide the function
    // that takes a QDate.
    return day <= 0 ? QString() : tarnwick::dateKey(QDate::fromJulianDay(day + julianDayOffset()));
}

} // namespace tarnwick
