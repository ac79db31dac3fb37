#include "Catalogue.h"

#include "Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace tarnwick {

// Copies the committed pages of a table's -wal file back into the table file,
// on its own thread and connection, so that no work step waits for it. A
// passive checkpoint never waits for readers or the writer; what it cannot
// copy yet is copied by the next one, or by the last connection that closes.
class BackgroundCheckpointer {
public:
    ~BackgroundCheckpointer()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void request(const QString &file)
    {
        {
            std::lock_guard lock(mutex_);
            if (!thread_.joinable()) {
                try {
                    thread_ = std::thread([this] { run(); });
                } catch (const std::system_error &) {
                    return; // no worker: the last connection to close copies everything
                }
            }
            if (std::find(pending_.begin(), pending_.end(), file) == pending_.end())
                pending_.push_back(file);
        }
        wake_.notify_all();
    }

    // True once every requested file is checkpointed and none is open here.
    bool waitIdle(std::optional<std::chrono::milliseconds> timeout = std::nullopt)
    {
        std::unique_lock lock(mutex_);
        auto idle = [this] { return pending_.empty() && !busy_; };
        if (!timeout) {
            idle_.wait(lock, idle);
            return true;
        }
        return idle_.wait_for(lock, *timeout, idle);
    }

    // Idle, and the last checkpoint of the file copied all of its -wal file
    // (no reader of another program still needed an older state).
    bool copiedAll(const QString &file)
    {
        std::lock_guard lock(mutex_);
        return pending_.empty() && !busy_
            && std::find(partly_.begin(), partly_.end(), file) == partly_.end();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_)
                break;
            const QString file = pending_.front();
            pending_.erase(pending_.begin());
            busy_ = true;
            lock.unlock();
            const bool all = checkpoint(file);
            lock.lock();
            partly_.erase(std::remove(partly_.begin(), partly_.end(), file), partly_.end());
            if (!all)
                partly_.push_back(file);
            busy_ = false;
            idle_.notify_all();
        }
        pending_.clear();
        idle_.notify_all();
    }

    static bool checkpoint(const QString &file)
    {
        // Opened anew each time, so no file stays open here once its table is closed.
        Database db;
        if (!db.open(QString::fromUtf8(existingFileUri(file)),
                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX))
            return false;
        int inWal = 0;
        int copied = 0;
        // A connection that has read nothing has not opened the -wal file yet.
        return db.exec("PRAGMA schema_version")
            && sqlite3_wal_checkpoint_v2(db.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &inWal,
                                         &copied)
            == SQLITE_OK
            && copied == inWal;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<QString> pending_;
    std::vector<QString> partly_; // files whose last checkpoint left frames behind
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

namespace {
int slot(Table table)
{
    return static_cast<int>(table);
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

QString tableFileName(Table table)
{
    return QString::fromLatin1(tableName(table)) + QStringLiteral(".DB");
}

const char *tableSchemaName(Table table)
{
    switch (table) {
    case Table::Source:
        return "source";
    case Table::Category:
        return "ctgry";
    case Table::Files:
        return "files";
    }
    return "";
}

Catalogue::Catalogue(const Aliases &aliases) : aliases_(aliases)
{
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
        sqlite3_wal_hook(db_.handle(), &Catalogue::walCommitted, this);
}

Catalogue::~Catalogue()
{
    if (inTransaction())
        commit();
    checkpointer_.reset(); // its connections close before ours
}

int Catalogue::walCommitted(void *self, sqlite3 *, const char *schema, int frames)
{
    auto *cat = static_cast<Catalogue *>(self);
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

bool Catalogue::walRestartDue() const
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

bool Catalogue::awaitWalRestart(int ms)
{
    const bool copied = !checkpointer_ || checkpointer_->waitIdle(std::chrono::milliseconds(ms));
    // Tried once per walRestartFrames: when the next transaction cannot start
    // the file again (a reader of another program is on it), it goes on growing.
    for (Wal &wal : wal_)
        if (wal.frames > wal.restartAt + walRestartFrames_)
            wal.restartAt = wal.frames;
    return copied;
}

bool Catalogue::useWal(Table table)
{
    const QByteArray schema = tableSchemaName(table);
    Statement mode = db_.prepare(("PRAGMA " + schema + ".journal_mode").constData());
    const bool wal = mode.step() == SQLITE_ROW && mode.text(0) == u"wal";
    mode = Statement();
    if (!wal) {
        // A table made before the catalogue kept the WAL, or by another
        // program: switched once. When that cannot be done now (another
        // program has it open, the file is read-only) it stays as it is.
        Statement set = db_.prepare(("PRAGMA " + schema + ".journal_mode = WAL").constData());
        if (set.step() != SQLITE_ROW || set.text(0) != u"wal")
            return false;
    }
    return db_.exec(("PRAGMA " + schema + ".synchronous = NORMAL").constData());
}

QString Catalogue::path(Table table) const
{
    return aliases_.filePath(QStringLiteral(":cica:"), tableFileName(table));
}

bool Catalogue::isOpen(Table table) const
{
    return open_[slot(table)];
}

bool Catalogue::open(Table table)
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
    if (!info.isFile())
        return fail(QStringLiteral("this is not a file"));
    if (!info.isReadable())
        return fail(QStringLiteral("the file cannot be read"));

    const QByteArray schema = tableSchemaName(table);
    Statement attach = db_.prepare("ATTACH DATABASE ?1 AS ?2");
    attach.bind(1, existingFileUri(file)).bind(2, schema);
    if (!attach.run()) {
        const QString why = problemText(db_.errorCode());
        return fail(why.isEmpty() ? db_.errorText() : why);
    }

    // ATTACH reads nothing yet; a first look tells a damaged or foreign file.
    const QByteArray probe = "SELECT " + QByteArray(tableFields(table)) + " FROM " + schema + "."
        + tableName(table) + " LIMIT 0";
    Statement check = db_.prepare(probe.constData());
    int rc = check.valid() ? check.step() : db_.errorCode();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        QString why = problemText(db_.errorCode());
        if (why.isEmpty())
            why = QStringLiteral("the file holds no valid %1 table (%2)")
                      .arg(QLatin1String(tableName(table)), db_.errorText());
        check = Statement();
        Statement detach = db_.prepare("DETACH DATABASE ?1");
        detach.bind(1, schema).run();
        return fail(why);
    }
    check = Statement();
    if (table != Table::Source)
        useWal(table);
    attached_[slot(table)] = file;
    wal_[slot(table)] = Wal();
    open_[slot(table)] = true;
    lastError_.clear();
    return true;
}

void Catalogue::close(Table table)
{
    if (!isOpen(table))
        return;
    if (inTransaction())
        commit();
    Statement detach = db_.prepare("DETACH DATABASE ?1");
    detach.bind(1, QByteArray(tableSchemaName(table))).run();
    open_[slot(table)] = false;
    if (checkpointer_)
        checkpointer_->waitIdle(); // nothing of this program keeps the file open now
}

bool Catalogue::create(Table table)
{
    const QString file = path(table);
    if (QFileInfo::exists(file))
        return true;
    // Built under a name of its own and moved in whole: a program stopped
    // half-way never leaves a table file without its table.
    const QString partial =
        file + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(partial);
    bool ok;
    {
        Database fresh;
        ok = fresh.open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Kept in the file: every later connection finds the table in WAL mode.
        if (ok && table != Table::Source)
            ok = fresh.exec("PRAGMA journal_mode = WAL");
        ok = ok && fresh.exec(tableDefinition(table));
        if (!ok)
            lastError_ = QStringLiteral("%1: the table cannot be created (%2).").arg(file, fresh.errorText());
    }
    if (ok && !QFile::rename(partial, file) && !QFileInfo::exists(file)) {
        lastError_ = QStringLiteral("%1: the file cannot be created.").arg(file);
        ok = false;
    }
    QFile::remove(partial); // left only when another program created the table first
    return ok;
}

bool Catalogue::begin()
{
    // IMMEDIATE takes the write lock at once, so a second program waits for it
    // (up to the busy timeout) instead of failing half-way through a step.
    if (db_.exec("BEGIN IMMEDIATE"))
        return true;
    lastError_ = db_.errorText();
    return false;
}

bool Catalogue::commit()
{
    if (!inTransaction())
        return true;
    if (db_.exec("COMMIT"))
        return true;
    lastError_ = db_.errorText();
    return false;
}

bool Catalogue::rollback()
{
    if (!inTransaction())
        return true;
    return db_.exec("ROLLBACK");
}

bool Catalogue::inTransaction() const
{
    return db_.isOpen() && sqlite3_get_autocommit(db_.handle()) == 0;
}

} // namespace tarnwick
