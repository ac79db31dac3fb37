/*
 * Writes a report's rows to a table file of their own, attached to a catalogue connection as
 * schema "answer", and reads them back in order. begin() takes one of three ways: rows handed over
 * by a ReportRows, a join on the catalogue's own connection while that is in a transaction, or an
 * AnswerBuilder thread whose committed batches can be read while it adds more. While builder_ is
 * set, counts and the end of the rows are asked of it, until finish() joins it and settles or
 * removes the file. Each way starts with remove(), so two reports never mix in one table.
 */
#include "catalogue/files/AnswerTable.h"

#include "catalogue/files/AnswerBuilder.h"
#include "catalogue/files/DatabaseFiles.h"
#include "catalogue/DateKey.h"
#include "catalogue/RegularFile.h"
#include "catalogue/ReportQuery.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace tarnwick {

namespace {
// SQLite's own suffixes for the files beside a database: the rollback journal, the write-ahead log
// and the log's shared index.
const char *const leftovers[] = {"-journal", "-wal", "-shm"};
} // namespace

AnswerTable::AnswerTable(TableFilesCatalogue &catalogue) : cat_(catalogue) {}

// own_ is declared before cat_, so the catalogue exists when the reference is bound to it. The
// address of rows is kept, so it must outlive this object; a set rows_ is also what sends begin()
// to fill().
AnswerTable::AnswerTable(const Aliases &aliases, ReportRows &rows)
    : own_(std::make_unique<TableFilesCatalogue>(aliases)), cat_(*own_), rows_(&rows)
{
}

AnswerTable::~AnswerTable()
{
    // A build cut short here has its partial table removed; one that had already completed is
    // kept.
    if (builder_)
        finish(true);
    // A catalogue passed in by reference outlives this object, and would otherwise keep the name
    // "answer" taken.
    detach();
}

QString AnswerTable::path() const
{
    return cat_.aliases().resolve(QStringLiteral(":PRIV:tarnset"));
}

// The mode goes into the URI: "ro" only reads, "rwc" also writes and creates a missing file. An
// earlier attachment is dropped first, since a connection can hold only one schema of this name.
bool AnswerTable::attach(const char *mode)
{
    detach();
    const QString file = path();
    if (file.isEmpty()) {
        lastError_ = QStringLiteral("no :priv: directory is configured");
        return false;
    }
    if (const QString odd = databaseFileProblem(file); !odd.isEmpty()) {
        lastError_ = odd;
        return false;
    }
    // Full encoding keeps a character of the path from being read as URI syntax: a folder "a?b"
    // goes in as "a%3Fb", so the only bare "?" is the one before mode.
    const QByteArray uri =
        QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toUtf8() + "?mode=" + mode;
    if (!cat_.database().attach(uri, "answer")) {
        lastError_ = QStringLiteral("%1: %2").arg(file, cat_.database().lastError());
        return false;
    }
    attached_ = true;
    return true;
}

void AnswerTable::detach()
{
    if (!attached_)
        return;
    cat_.database().exec("DETACH DATABASE answer");
    attached_ = false;
}

void AnswerTable::close()
{
    detach();
}

// The builder and the attachment both have the file open, so they go before it does. Files that
// are not there count as removed. lastError_ is cleared here, so a caller that removes after a
// failure has to save its reason first.
bool AnswerTable::remove()
{
    lastError_.clear();
    builder_.reset(); // stops a build still running and waits for it
    detach();
    const QString file = path();
    if (file.isEmpty()) {
        lastError_ = QStringLiteral("no :priv: directory is configured");
        return false;
    }
    // A journal left by a crash would otherwise be played back into the next table.
    QStringList names{file};
    for (const char *suffix : leftovers)
        names << file + QLatin1String(suffix);
    // Whatever stands in the place of one of them is someone else's, and
    // the others stay with it.
    for (const QString &name : names) {
        if (const QString odd = notRegularFile(name); !odd.isEmpty()) {
            lastError_ = odd;
            return false;
        }
    }
    for (const QString &name : names) {
        const QFileInfo info(name);
        // exists() follows a link and is false for one whose target is gone; the second test still
        // finds the link itself.
        if (!info.exists() && !info.isSymLink())
            continue;
        QFile f(name);
        if (!f.remove()) {
            lastError_ = QStringLiteral("%1: %2").arg(name, f.errorString());
            return false;
        }
    }
    return true;
}

AnswerTable::BuildResult AnswerTable::build(const QString &sourceName, const QString &categoryName,
                                            ReportSelection selection)
{
    // From begin(), Built may only mean that the first batch is there; finish(false) then waits
    // for the rest. After join() or fill() there is no builder, and finish() returns at once.
    const BuildResult begun = begin(sourceName, categoryName, selection);
    return begun == BuildResult::Built ? finish(false) : begun;
}

// With a builder this returns once the first batch is committed. At the default batch size of 8192
// that is after min(256, 8192) = 256 rows, and the next commit comes at 256 + 8192 = 8448.
AnswerTable::BuildResult AnswerTable::begin(const QString &sourceName, const QString &categoryName,
                                            ReportSelection selection)
{
    if (rows_)
        return fill(sourceName, categoryName, selection);
    // Rows this connection has not committed yet are seen only by itself.
    if (cat_.inTransaction())
        return join(sourceName, categoryName, selection);
    if (!remove())
        return BuildResult::CannotWrite;
    // The build reads the tables on a connection of its own, but only those
    // the store has open, as a query on this one would.
    for (Table table : {Table::Source, Table::Category, Table::Files}) {
        if (!cat_.isOpen(table)) {
            lastError_ = QStringLiteral("%1: %2 is not open").arg(path(), cat_.path(table));
            return BuildResult::QueryFailed;
        }
    }
    const QString file = path();
    if (file.isEmpty()) {
        lastError_ = QStringLiteral("no :priv: directory is configured");
        return BuildResult::CannotWrite;
    }
    builder_ = std::make_unique<AnswerBuilder>(AnswerBuilder::Request{
        cat_.aliases(), file, sourceName, categoryName, selection, batchRows_, batchDone_});
    // Before the first commit the file may not hold its table yet, so attaching has to wait. A
    // short report may have ended as Built by now, and goes on to be attached like the others.
    builder_->waitStarted();
    if (builder_->ended() && builder_->result() != BuildResult::Built)
        return finish(false);
    // Open for reading, as a build leaves it.
    if (!attach("ro")) {
        // finish() and remove() both overwrite lastError_, so the reason for the failed attach is
        // put back after them.
        const QString why = lastError_;
        finish(true);
        remove();
        lastError_ = why;
        return BuildResult::CannotWrite;
    }
    lastError_.clear();
    return BuildResult::Built;
}

// False as soon as the thread has ended, although builder_ stays set until finish() or remove().
// Code that needs the build's result tests builder_ instead.
bool AnswerTable::isBuilding() const
{
    return builder_ && !builder_->ended();
}

// Never waits for the build: it gives the rows committed so far. Without a builder the table is
// counted, and one that cannot be counted gives 0.
qint64 AnswerTable::rowsReady()
{
    if (builder_)
        return builder_->ready();
    return count().value_or(0);
}

// Unlike count(), this does not wait for a running build; nullopt then means not counted yet.
std::optional<qint64> AnswerTable::knownCount()
{
    if (builder_)
        return builder_->count();
    return count();
}

// Harmless without a build. Asking a build to stop that has already completed leaves its result as
// Built, so its table is kept.
AnswerTable::BuildResult AnswerTable::finish(bool stop)
{
    if (!builder_)
        return BuildResult::Built;
    if (stop)
        builder_->requestStop();
    // The result and the error are final only once the thread has ended, and are copied out before
    // the builder goes.
    builder_->join();
    const BuildResult result = builder_->result();
    const QString why = builder_->error();
    builder_.reset();
    const bool wasAttached = attached_;
    // SQLite leaves WAL mode only for a sole connection, so our own attachment must go first. It
    // was opened read-only and could not make the change anyway, hence the separate connection
    // below.
    detach();
    if (result != BuildResult::Built) {
        remove();
        lastError_ = why;
        return result;
    }
    // Left as a one-pass build leaves it: one file, no side files. When
    // another program has it open meanwhile it stays in WAL, as readable.
    {
        Database settle;
        if (settle.open(path(), SQLITE_OPEN_READWRITE))
            settle.exec("PRAGMA journal_mode = DELETE");
    }
    // Attached again only if it was before, so a table the caller has closed stays closed.
    if (wasAttached && !attach("ro"))
        return BuildResult::CannotWrite;
    lastError_.clear();
    return BuildResult::Built;
}

// Runs the report as a single INSERT ... SELECT on the catalogue's own connection, which sees its
// uncommitted rows. The caller waits until all rows are in.
AnswerTable::BuildResult AnswerTable::join(const QString &sourceName, const QString &categoryName,
                                           ReportSelection selection)
{
    if (!remove())
        return BuildResult::CannotWrite;
    if (!attach("rwc"))
        return BuildResult::CannotWrite;
    // A table made anew for every report and removed before the next: what a
    // power loss would leave of it is never read, so the build does not wait
    // for the disk.
    cat_.database().exec("PRAGMA answer.synchronous = OFF");

    Database &db = cat_.database();
    // The message is taken first, because the statements after it replace the connection's error
    // and remove() clears lastError_. ROLLBACK TO undoes the work but keeps the savepoint, which
    // RELEASE then drops; the catalogue's surrounding transaction goes on.
    auto fail = [&](BuildResult result) {
        const QString why = QStringLiteral("%1: %2").arg(path(), db.lastError());
        db.exec("ROLLBACK TO answer_build");
        db.exec("RELEASE answer_build");
        remove();
        lastError_ = why;
        return result;
    };
    // A savepoint works whether or not the catalogue is inside a transaction.
    if (!db.exec("SAVEPOINT answer_build"))
        return fail(BuildResult::CannotWrite);
    if (!db.exec(answerTableDefinition("answer.").constData()))
        return fail(BuildResult::CannotWrite);

    const QByteArray sql = QByteArray("INSERT INTO answer.TARNSET (") + answerFieldList + ") "
        + reportQuery(selection, attachedReportTables);
    Statement insert = db.prepare(sql.constData());
    if (!insert.valid())
        return fail(BuildResult::QueryFailed);
    insert.bind(1, sourceName).bind(2, categoryName);
    if (!insert.run()) {
        // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778
        // & 0xff is 10, SQLITE_IOERR. It is read before the statement is finalized.
        const int code = db.errorCode() & 0xff;
        const bool writeProblem = code == SQLITE_FULL || code == SQLITE_IOERR
            || code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM;
        // A statement still open on the schema could keep it from being detached in fail().
        insert = Statement();
        return fail(writeProblem ? BuildResult::CannotWrite : BuildResult::QueryFailed);
    }
    insert = Statement();
    if (!db.exec("RELEASE answer_build"))
        return fail(BuildResult::CannotWrite);
    lastError_.clear();
    return BuildResult::Built;
}

// The rows come one at a time, so no report holds a whole category in memory.
AnswerTable::BuildResult AnswerTable::fill(const QString &sourceName, const QString &categoryName,
                                           ReportSelection selection)
{
    if (!remove())
        return BuildResult::CannotWrite;
    if (!attach("rwc"))
        return BuildResult::CannotWrite;

    Database &db = cat_.database();
    // The reason is passed in, since it may come from the row source and not from this connection.
    auto fail = [&](BuildResult result, const QString &why) {
        db.exec("ROLLBACK TO answer_build");
        db.exec("RELEASE answer_build");
        remove();
        lastError_ = why;
        return result;
    };
    // Where no transaction is open, the savepoint starts one and its release commits it, so the
    // rows are not committed one by one.
    if (!db.exec("SAVEPOINT answer_build") || !db.exec(answerTableDefinition("answer.").constData()))
        return fail(BuildResult::CannotWrite, QStringLiteral("%1: %2").arg(path(), db.lastError()));
    Statement insert = db.prepare((QByteArray("INSERT INTO answer.TARNSET (") + answerFieldList
                                   + ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
                                      .constData());
    QString written;
    const auto add = [&](const AnswerRow &r) {
        insert.bind(1, r.sourceDescription)
            .bind(2, r.categoryName)
            .bind(3, r.pathName)
            .bind(4, dateKey(r.date))
            .bind(5, r.fileName);
        // An unknown value is stored as NULL, not 0, and read() turns it back into nullopt.
        if (r.seenInLastUpload)
            insert.bind(6, qint64(*r.seenInLastUpload));
        else
            insert.bindNull(6);
        insert.bind(7, r.description);
        if (insert.run())
            return true;
        written = QStringLiteral("%1: %2").arg(path(), db.lastError());
        return false;
    };
    if (!insert.valid())
        return fail(BuildResult::CannotWrite, QStringLiteral("%1: %2").arg(path(), db.lastError()));
    const bool read = rows_->read(sourceName, categoryName, selection, add);
    insert = Statement();
    // Asked before `read`, so that a row that could not be written is not reported as a failure of
    // the row source.
    if (!written.isEmpty())
        return fail(BuildResult::CannotWrite, written);
    if (!read)
        return fail(BuildResult::QueryFailed, rows_->lastError());
    if (!db.exec("RELEASE answer_build"))
        return fail(BuildResult::CannotWrite, QStringLiteral("%1: %2").arg(path(), db.lastError()));
    lastError_.clear();
    return BuildResult::Built;
}

bool AnswerTable::open()
{
    lastError_.clear();
    // builder_ is tested first because count() would wait for the build's count.
    if (attached_) {
        // A table being built was checked when its build began.
        if (builder_ || count())
            return true;
        detach();
        return false;
    }
    const QString file = path();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        lastError_ = QStringLiteral("%1: there is no answer table").arg(file);
        return false;
    }
    if (!attach("ro"))
        return false;
    // A file can attach and still hold no TARNSET; counting shows that the table is there and
    // readable.
    if (!count()) {
        detach();
        return false;
    }
    return true;
}

// During a build this waits for the builder's count, which for all files comes before the first
// batch and otherwise just after it. Nullopt if the build ends uncounted.
std::optional<qint64> AnswerTable::count()
{
    lastError_.clear();
    if (builder_) {
        if (const std::optional<qint64> rows = builder_->waitCount())
            return rows;
        lastError_ = builder_->error();
        return std::nullopt;
    }
    Statement query = cat_.database().prepare("SELECT count(*) FROM answer.TARNSET");
    if (query.valid() && query.step() == SQLITE_ROW)
        return query.integer(0);
    lastError_ = QStringLiteral("%1: %2").arg(path(), cat_.database().lastError());
    return std::nullopt;
}

// Rows are inserted in report order into a new table, so rowids run 1, 2, 3 and `first` is a row
// number starting at 1. A visitor that returns false ends the reading, which still counts as
// success.
bool AnswerTable::read(qint64 first, const std::function<bool(const AnswerRow &)> &visit)
{
    lastError_.clear();
    const QByteArray sql = QByteArray("SELECT rowid, ") + answerFieldList
        + " FROM answer.TARNSET WHERE rowid >= ?1 AND rowid <= ?2 ORDER BY rowid";
    Statement query = cat_.database().prepare(sql.constData());
    if (!query.valid()) {
        lastError_ = QStringLiteral("%1: %2").arg(path(), cat_.database().lastError());
        return false;
    }
    AnswerRow row;
    // With 256 rows committed, the first pass from row 1 reads 1 to 256, waits for more, then goes
    // on from 257. Whether the build runs is asked once a pass, before the limit is taken: if it
    // ends during a pass, another pass without a limit fetches the rest.
    for (qint64 from = first;;) {
        // While the table is built, only the rows committed so far; then
        // the next ones, once they are.
        const bool building = isBuilding();
        const qint64 through = building ? builder_->ready() : std::numeric_limits<qint64>::max();
        // SQLite takes new bindings only on a reset statement.
        query.reset();
        query.bind(1, from).bind(2, through);
        int rc;
        while ((rc = query.step()) == SQLITE_ROW) {
            row.row = query.integer(0);
            row.sourceDescription = query.text(1);
            row.categoryName = query.text(2);
            row.pathName = query.text(3);
            row.date = dateFromKey(query.text(4));
            row.fileName = query.text(5);
            row.seenInLastUpload =
                query.isNull(6) ? std::nullopt : std::optional<int>(int(query.integer(6)));
            row.description = query.text(7);
            if (!visit(row))
                return true;
        }
        if (rc != SQLITE_DONE) {
            lastError_ = QStringLiteral("%1: %2").arg(path(), cat_.database().lastError());
            return false;
        }
        if (!building) {
            // A build that ended early has no further rows: the answer is not whole.
            if (builder_ && builder_->result() != BuildResult::Built) {
                lastError_ = builder_->error();
                return false;
            }
            return true;
        }
        // A start beyond the committed rows is kept: with first 1000 and 256 rows ready, the pass
        // finds nothing and `from` stays 1000.
        from = std::max(from, through + 1);
        builder_->waitBeyond(through);
        // If a failed build had still committed rows past this pass, they are visited first, and
        // the check above then reports the failure.
        if (builder_->ended() && builder_->result() != BuildResult::Built
            && builder_->ready() <= through) {
            lastError_ = builder_->error();
            return false;
        }
    }
}

} // namespace tarnwick
