#include "catalogue/files/TableFilesCatalogue.h"

#include "catalogue/files/BackgroundCheckpointer.h"
#include "catalogue/files/DatabaseFiles.h"
#include "catalogue/files/FileBlocks.h"
#include "catalogue/files/FileLookupQueue.h"
#include "catalogue/FolderAccess.h"
#include "catalogue/Schema.h"
#include "catalogue/files/SideFiles.h"
#include "catalogue/files/TableShape.h"
#include "catalogue/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <mutex>
#include <optional>

namespace tarnwick {

namespace {
int slot(Table table)
{
    return static_cast<int>(table);
}

// SOURCE.DB and SOURCEX.DB are small and seldom written: they keep the
// rollback journal, which also commits a change to both of them as one.
bool keptInWal(Table table)
{
    return table == Table::Category || table == Table::Files;
}

QByteArray fileUri(const QString &path, const char *query)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toUtf8() + '?' + query;
}

// Bytes 18 and 19 of an SQLite file's header are 2 in WAL mode.
bool inWalMode(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = f.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && (header[18] == 2 || header[19] == 2);
}

// The size of a file, -1 when there is none.
qint64 sizeOf(const QString &file)
{
    const QFileInfo info(file);
    return info.exists() ? info.size() : -1;
}

QString problemText(int code)
{
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("the file is not a database");
    case SQLITE_CORRUPT:
        return QStringLiteral("the database file is damaged");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("the table is locked by another program");
    case SQLITE_CANTOPEN:
        return QStringLiteral("the file cannot be opened");
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
        return QStringLiteral("access to the file is denied");
    case SQLITE_IOERR:
        return QStringLiteral("the file cannot be read");
    default:
        return {};
    }
}
} // namespace

TableFilesCatalogue::TableFilesCatalogue(const Aliases &aliases)
    : aliases_(aliases), blocks_(std::make_unique<FileBlockKeeper>(db_))
{
    lookups_ = std::make_unique<FileLookupQueue>(*this);
    // SQLite counts every allocation under a process-wide mutex unless told
    // not to, a tenth of an import's instructions; nothing here reads the
    // counts. Possible only before SQLite's first use; later it just fails.
    static std::once_flag noMemoryStatistics;
    std::call_once(noMemoryStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    db_.open(QStringLiteral(":memory:"),
             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    // Replaces the automatic checkpoint, which ran inside the commit that
    // crossed a thousand pages and made single work steps take 150 ms and more.
    if (db_.isOpen())
        sqlite3_wal_hook(db_.handle(), &TableFilesCatalogue::walCommitted, this);
}

TableFilesCatalogue::~TableFilesCatalogue()
{
    rollback();
    checkpointer_.reset(); // its connections close before ours
}

int TableFilesCatalogue::walCommitted(void *self, sqlite3 *, const char *schema, int frames)
{
    auto *cat = static_cast<TableFilesCatalogue *>(self);
    for (Table t : {Table::Category, Table::Files}) {
        if (cat->isOpen(t) && qstrcmp(schema, tableSchemaName(t)) == 0) {
            if (!cat->checkpointer_)
                cat->checkpointer_ = std::make_unique<BackgroundCheckpointer>();
            cat->checkpointer_->request(cat->attached_[slot(t)]);
            Wal &wal = cat->wal_[slot(t)];
            if (frames < wal.frames)
                wal.restartAt = 0; // it started again
            wal.frames = frames;
        }
    }
    return SQLITE_OK;
}

bool TableFilesCatalogue::walRestartDue() const
{
    bool due = false;
    for (Table t : {Table::Category, Table::Files}) {
        const Wal &wal = wal_[slot(t)];
        if (!isOpen(t) || wal.frames == 0)
            continue;
        if (!checkpointer_ || !checkpointer_->copiedAll(attached_[slot(t)]))
            return false;
        due = due || wal.frames > wal.restartAt + walRestartFrames_;
    }
    return due;
}

bool TableFilesCatalogue::awaitWalRestart(int ms)
{
    const bool copied = !checkpointer_ || checkpointer_->waitIdle(std::chrono::milliseconds(ms));
    // Tried once per walRestartFrames: when the next transaction cannot start
    // the file again (a reader of another program is on it), it goes on growing.
    for (Wal &wal : wal_)
        if (wal.frames > wal.restartAt + walRestartFrames_)
            wal.restartAt = wal.frames;
    return copied;
}

bool TableFilesCatalogue::useWal(Table table)
{
    const QByteArray schema = tableSchemaName(table);
    Statement mode = db_.prepare(("PRAGMA " + schema + ".journal_mode").constData());
    const bool wal = mode.step() == SQLITE_ROW && mode.text(0) == u"wal";
    mode = Statement();
    keepSideFiles(db_, schema.constData());
    if (!wal) {
        // A table made before the catalogue kept the WAL, or by another
        // program: switched once. When that cannot be done now (another
        // program has it open) it stays as it is.
        Statement set = db_.prepare(("PRAGMA " + schema + ".journal_mode = WAL").constData());
        if (set.step() != SQLITE_ROW || set.text(0) != u"wal")
            return false;
    }
    return db_.exec(("PRAGMA " + schema + ".synchronous = NORMAL").constData());
}

void TableFilesCatalogue::useRollbackJournal(Table table)
{
    // WAL's shared memory does not reach the programs of other machines. When
    // another program has the table open, it stays in WAL until the next open.
    const QByteArray schema = tableSchemaName(table);
    Statement set = db_.prepare(("PRAGMA " + schema + ".journal_mode = DELETE").constData());
    set.step();
}

QString TableFilesCatalogue::path(Table table) const
{
    return aliases_.filePath(QStringLiteral(":cica:"), tableFileName(table));
}

bool TableFilesCatalogue::isOpen(Table table) const
{
    return open_[slot(table)];
}

bool TableFilesCatalogue::isWritable(Table table) const
{
    return isOpen(table) && writable_[slot(table)];
}

namespace {
// Reads the table's schema from the file on a read-only connection of its
// own, before anything of ours could write to it. A WAL file with no -wal,
// or an empty one, holds all of its pages itself: it is read as immutable,
// since a read-only connection would make a -wal and -shm for it and leave
// them behind. "" when the table matches its definition, else what is wrong.
QString checkTable(Table table, const QString &file, bool wholeInFile, bool mayWrite)
{
    for (int attempt = 0;; ++attempt) {
        Database check;
        const bool opened = check.open(
            QString::fromUtf8(fileUri(file, wholeInFile ? "mode=ro&immutable=1" : "mode=ro")),
            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        const std::optional<QString> difference =
            opened ? tableDifference(check, "main", table) : std::nullopt;
        if (difference) {
            if (difference->isEmpty())
                return {};
            return QStringLiteral("the file holds no valid %1 table (%2)")
                .arg(QLatin1String(tableName(table)), *difference);
        }
        const int code = check.errorCode();
        if (code == SQLITE_READONLY_ROLLBACK && mayWrite && attempt == 0) {
            // The -journal of a change cut off half-way: played back by a
            // connection that may write, as any program opening the table does.
            check.close();
            Database mend;
            if (mend.open(QString::fromUtf8(existingFileUri(file)),
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI)
                && mend.exec("PRAGMA schema_version"))
                continue;
        }
        if (code == SQLITE_READONLY_ROLLBACK)
            return QStringLiteral("a change to the table was cut off half-way, and only a program "
                                  "that may write to the folder can undo it");
        const QString why = problemText(code);
        return why.isEmpty() ? check.lastError() : why;
    }
}
} // namespace

bool TableFilesCatalogue::open(Table table)
{
    if (isOpen(table))
        return true;
    const QString file = path(table);
    auto fail = [&](const QString &problem) {
        lastError_ = QStringLiteral("%1: %2.").arg(file, problem);
        return false;
    };
    if (aliases_.cica().isEmpty())
        return fail(QStringLiteral("no :cica: directory is configured"));
    const QFileInfo info(file);
    if (!info.exists())
        return fail(QStringLiteral("the file does not exist"));
    // Says which file, the table's or one beside it, it is.
    const auto refuse = [&](const QString &odd) {
        lastError_ = odd;
        return false;
    };
    if (const QString odd = databaseFileProblem(file); !odd.isEmpty())
        return refuse(odd);
    if (!info.isReadable())
        return fail(QStringLiteral("the file cannot be read"));

    const FolderAccess access = folderAccess(file);
    const bool wal = inWalMode(file);
    const qint64 walSize = sizeOf(file + QStringLiteral("-wal"));
    const bool shm = QFileInfo::exists(file + QStringLiteral("-shm"));
    if (const QString wrong = checkTable(table, file, wal && walSize <= 0, access.writable);
        !wrong.isEmpty()) {
        if (const QString odd = databaseFileProblem(file); !odd.isEmpty())
            return refuse(odd); // put there since the look above
        return fail(wrong);
    }

    // Where this user may not write, nothing is: the table is read as it is.
    QByteArray uri;
    if (access.writable)
        uri = existingFileUri(file);
    else if (!wal || (walSize >= 0 && shm))
        uri = fileUri(file, "mode=ro");
    else if (access.readOnlyFileSystem && walSize <= 0)
        uri = fileUri(file, "mode=ro&immutable=1"); // no program of this machine can change it
    else
        return fail(QStringLiteral("the table is kept in WAL mode, and without its -wal and -shm "
                                   "files it can only be read where they can be made (%1)")
                        .arg(access.reason));

    const QByteArray schema = tableSchemaName(table);
    if (!db_.attach(uri, schema)) {
        if (const QString odd = databaseFileProblem(file); !odd.isEmpty())
            return refuse(odd);
        const QString why = problemText(db_.errorCode());
        return fail(why.isEmpty() ? db_.lastError() : why);
    }

    // ATTACH reads nothing yet; a first look tells a table that is locked or
    // changed since the check.
    const QByteArray probe = "SELECT " + QByteArray(tableFields(table)) + " FROM " + schema + "."
        + tableName(table) + " LIMIT 0";
    Statement look = db_.prepare(probe.constData());
    int rc = look.valid() ? look.step() : db_.errorCode();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString odd = databaseFileProblem(file);
        QString why = problemText(db_.errorCode());
        if (why.isEmpty())
            why = QStringLiteral("the file holds no valid %1 table (%2)")
                      .arg(QLatin1String(tableName(table)), db_.lastError());
        look = Statement();
        Statement detach = db_.prepare("DETACH DATABASE ?1");
        detach.bind(1, schema).run();
        return odd.isEmpty() ? fail(why) : refuse(odd);
    }
    look = Statement();
    if (access.writable && access.network && wal)
        useRollbackJournal(table);
    else if (access.writable && !access.network && keptInWal(table))
        useWal(table);
    attached_[slot(table)] = file;
    wal_[slot(table)] = Wal();
    writable_[slot(table)] = access.writable;
    open_[slot(table)] = true;
    lastError_.clear();
    return true;
}

bool TableFilesCatalogue::attachUnchecked(Table table, const QString &file)
{
    if (!db_.attach(existingFileUri(file), tableSchemaName(table))) {
        lastError_ = QStringLiteral("%1: %2").arg(file, db_.lastError());
        return false;
    }
    attached_[slot(table)] = file;
    wal_[slot(table)] = Wal();
    writable_[slot(table)] = true;
    open_[slot(table)] = true;
    return true;
}

void TableFilesCatalogue::close(Table table)
{
    if (!isOpen(table))
        return;
    rollback(); // a table cannot be detached inside a transaction
    Statement detach = db_.prepare("DETACH DATABASE ?1");
    detach.bind(1, QByteArray(tableSchemaName(table))).run();
    open_[slot(table)] = false;
    if (checkpointer_)
        checkpointer_->waitIdle(); // nothing of this program keeps the file open now
}

bool TableFilesCatalogue::create(Table table, const std::function<bool(TableFilesCatalogue &)> &fill)
{
    const QString file = path(table);
    if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
        return succeed();
    auto fail = [&](const QString &problem) {
        lastError_ = QStringLiteral("%1: the table cannot be created (%2).").arg(file, problem);
        return false;
    };
    const FolderAccess access = folderAccess(file);
    if (!access.writable)
        return fail(access.reason);
    const bool wal = keptInWal(table) && !access.network;

    // Built under a name of its own and moved in whole: a program stopped
    // half-way never leaves a table file without its table (the next start
    // removes what it left).
    const QString partial = unfinishedName(file);
    const Outcome cleared = removeDatabaseFiles(partial);
    QString why = cleared.error;
    bool ok = cleared.ok;
    if (ok) {
        Database fresh;
        ok = fresh.open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Kept in the file: every later connection finds the table in WAL mode.
        if (ok && wal)
            ok = fresh.exec("PRAGMA journal_mode = WAL");
        ok = ok && fresh.exec(tableDefinition(table));
        if (!ok)
            why = fresh.lastError();
    }
    if (ok && fill) {
        TableFilesCatalogue builder(aliases_);
        if (builder.attachUnchecked(table, partial)) {
            Transaction transaction(builder);
            ok = transaction && fill(builder) && transaction.commit();
        } else {
            ok = false;
        }
        if (!ok)
            why = builder.lastError();
        builder.close(table);
    }
    if (ok) {
        // Others that make the table wait: side files of the table this one
        // replaces are set aside only while no table file of that name exists.
        FolderLock lock(QFileInfo(file).absolutePath());
        if (!QFileInfo::exists(file)) {
            const Outcome setAside = setOrphanedSideFilesAside(file);
            ok = setAside.ok;
            why = setAside.error;
            if (ok && !QFile::rename(partial, file) && !QFileInfo::exists(file)) {
                why = QStringLiteral("the file cannot be moved into place");
                ok = false;
            }
        }
    }
    removeDatabaseFiles(partial); // left only when another program created the table first
    if (!ok)
        return fail(why);
    if (wal) {
        // Its -wal and -shm made now, for readers that cannot make them.
        Database first;
        if (first.open(QString::fromUtf8(existingFileUri(file)), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI)) {
            keepSideFiles(first, "main");
            first.exec("PRAGMA schema_version");
        }
    }
    return succeed();
}

bool TableFilesCatalogue::begin()
{
    if (!db_.exec("BEGIN IMMEDIATE"))
        return fail();
    int highest = 0;
    sqlite3_db_status(db_.handle(), SQLITE_DBSTATUS_CACHE_SPILL, &spilledAtBegin_, &highest, 0);
    return succeed();
}

int TableFilesCatalogue::pagesSpilled() const
{
    int spilled = 0;
    int highest = 0;
    sqlite3_db_status(db_.handle(), SQLITE_DBSTATUS_CACHE_SPILL, &spilled, &highest, 0);
    return spilled - spilledAtBegin_;
}

bool TableFilesCatalogue::commit()
{
    if (!inTransaction())
        return fail(QStringLiteral("the transaction was rolled back after an error"));
    // The blocks the transaction's writes changed go with it.
    if (!blocks_->flush())
        return fail();
    blocks_->committing();
    if (!db_.exec("COMMIT"))
        return fail();
    blocks_->committed();
    return succeed();
}

void TableFilesCatalogue::rollback()
{
    blocks_->rolledBack();
    // What was kept for the transaction goes with it; the next import adds it.
    lookups_->drop();
    if (inTransaction())
        db_.exec("ROLLBACK");
}

bool TableFilesCatalogue::fail(const QString &text)
{
    lastError_ = text.isEmpty() ? db_.lastError() : text;
    return false;
}

bool TableFilesCatalogue::inTransaction() const
{
    return db_.isOpen() && sqlite3_get_autocommit(db_.handle()) == 0;
}

} // namespace tarnwick
