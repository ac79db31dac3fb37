/*
 * Reads every `spacing`-th file of a category on a thread and connection of its own, so callers
 * never wait for the query's rows. request() leaves one wanted job, replacing any earlier one;
 * run() picks it up, reads it and publishes the rows; sample() hands them out once they match. A
 * job includes the category's change number, so rows read for another state do not match. The
 * mutex guards the jobs, the rows, the flags and the cancel handle.
 */
#include "catalogue/server/PgRowSampler.h"

#include "catalogue/server/Pg.h"
#include "catalogue/server/PgFileCounts.h"
#include "catalogue/server/PgSchema.h"

#include <libpq-fe.h>

namespace tarnwick {

// The thread starts inside the initialiser list, so the members run() uses must be declared before
// thread_.
PgRowSampler::PgRowSampler(const QString &server) : server_(server), thread_([this] { run(); }) {}

PgRowSampler::~PgRowSampler()
{
    {
        // The cancel is sent under the lock because run() frees the handle under the same lock.
        // The lock is released before join(), since run() needs it to finish.
        std::lock_guard lock(mutex_);
        stopping_ = true;
        if (cancel_) {
            char error[256];
            PQcancel(static_cast<PGcancel *>(cancel_), error, sizeof error);
        }
    }
    wake_.notify_all();
    thread_.join();
}

void PgRowSampler::request(const QString &sourceName, const QString &pathName, qint64 changes)
{
    const Job job{sourceName, pathName, changes};
    std::lock_guard lock(mutex_);
    if (done_ == job || wanted_ == job)
        return;
    // A sample no longer wanted is given up at once.
    if (cancel_) {
        char error[256];
        PQcancel(static_cast<PGcancel *>(cancel_), error, sizeof error);
    }
    wanted_ = job;
    pending_ = true;
    wake_.notify_all();
}

std::vector<FileLocation> PgRowSampler::sample(const QString &sourceName, const QString &pathName, qint64 changes)
{
    std::lock_guard lock(mutex_);
    if (done_ == Job{sourceName, pathName, changes})
        return rows_;
    // Empty means not ready yet, but also a finished sample of a category with fewer than
    // `spacing` files.
    return {};
}

void PgRowSampler::run()
{
    pg::Connection db;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || pending_; });
            if (stopping_)
                break;
            job = wanted_;
            pending_ = false;
        }
        // The connection is kept between jobs and reopened when broken. The date style belongs to
        // the session, so each new connection sets it again; if that fails, closing makes the next
        // job start afresh.
        if ((!db.isOpen() || db.isBroken()) && (!db.open(server_) || !db.run("SET datestyle = 'ISO, YMD'"))) {
            db.close();
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            cancel_ = PQgetCancel(db.handle());
        }
        bool complete = false;
        // Runs without the mutex, so request() can cancel the query and sample() can answer
        // meanwhile.
        std::vector<FileLocation> rows = read(db, job, &complete);
        std::lock_guard lock(mutex_);
        PQfreeCancel(static_cast<PGcancel *>(cancel_));
        cancel_ = nullptr;
        // The wanted job may have changed during the read, even before there was a handle to
        // cancel with; such a late result is dropped and the earlier sample stays.
        if (complete && wanted_ == job) {
            done_ = job;
            rows_ = std::move(rows);
        }
    }
    std::lock_guard lock(mutex_);
    if (cancel_)
        PQfreeCancel(static_cast<PGcancel *>(cancel_));
    cancel_ = nullptr;
}

std::vector<FileLocation> PgRowSampler::read(pg::Connection &db, const Job &job, bool *complete)
{
    *complete = false;
    std::vector<FileLocation> rows;
    // The change number and the rows in one snapshot.
    if (!db.run("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"))
        return rows;
    bool failed = false;
    const std::optional<pg::CategoryCounts> counts = pg::keptCounts(db, job.source, job.path, &failed);
    // If the category has changed since the caller learned its number, nothing is read and
    // `complete` stays false.
    if (counts && counts->changes == job.changes) {
        // From each sampled row the next one, `spacing` rows up the key's
        // index: twice as fast as numbering every row.
        const pg::Result r = db.exec(
            "WITH RECURSIVE s(n, d, f) AS ((SELECT $3::bigint - 1, \"Date\", \"File Name\" FROM \"FILES\""
            "  WHERE \"Source Name\" = $1 AND \"Path Name\" = $2 ORDER BY \"Date\", \"File Name\""
            "  OFFSET $3::bigint - 1 LIMIT 1)"
            " UNION ALL SELECT s.n + $3::bigint, x.d, x.f FROM s CROSS JOIN LATERAL"
            "  (SELECT \"Date\" AS d, \"File Name\" AS f FROM \"FILES\" WHERE \"Source Name\" = $1"
            "  AND \"Path Name\" = $2 AND (\"Date\", \"File Name\") > (s.d, s.f)"
            "  ORDER BY \"Date\", \"File Name\" OFFSET $3::bigint - 1 LIMIT 1) AS x)"
            " SELECT n, d, f FROM s",
            {job.source, job.path, spacing});
        if (r.ok()) {
            rows.reserve(std::size_t(r.rows()));
            // Column n is the row's position counted from 0: were `spacing` 100, the samples would
            // be rows 99, 199, 299 and so on.
            for (int row = 0; row < r.rows(); ++row)
                rows.push_back({{pg::dateKeyFromServer(r.bytes(row, 1)), r.text(row, 2)}, r.integer(row, 0)});
            *complete = true;
        }
    }
    // Nothing was written, so nothing is lost, and this also clears a transaction that a cancelled
    // query left failed, letting the next BEGIN work.
    db.run("ROLLBACK");
    return rows;
}

} // namespace tarnwick
