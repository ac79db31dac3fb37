#pragma once

#include "catalogue/FileList.h"
#include "catalogue/server/Pg.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

// Reads the key of every `spacing`-th row of a category on a connection and a
// thread of its own, so that the file list reads a page far into a large
// category from a known row near it instead of skipping rows up to it, and
// the window waits for none of it. A sample belongs to one state of the
// category, named by the kept counts' change number: it is read in one
// snapshot with that number, and given out only for it.
class PgRowSampler {
public:
    static constexpr qint64 spacing = 4096;

    explicit PgRowSampler(const QString &server);
    ~PgRowSampler();
    PgRowSampler(const PgRowSampler &) = delete;
    PgRowSampler &operator=(const PgRowSampler &) = delete;

    // Samples the category as it is at `changes`, unless that sample is
    // there or under way; whatever else is under way is given up.
    void request(const QString &sourceName, const QString &pathName, qint64 changes);
    // The sample of the category at `changes`; empty while it is not read
    // (or the server could not be asked).
    std::vector<FileLocation> sample(const QString &sourceName, const QString &pathName, qint64 changes);

private:
    struct Job {
        QString source;
        QString path;
        qint64 changes = -1;
        friend bool operator==(const Job &, const Job &) = default;
    };
    void run();
    static std::vector<FileLocation> read(pg::Connection &db, const Job &job, bool *complete);

    const QString server_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Job wanted_;           // the job to do next or being done
    bool pending_ = false; // wanted_ not started yet
    Job done_;             // the job whose sample is kept
    std::vector<FileLocation> rows_;
    bool stopping_ = false;
    void *cancel_ = nullptr; // the running query's PGcancel, under mutex_
    std::thread thread_;
};

} // namespace tarnwick
