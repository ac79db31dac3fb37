/*
 * Collects what the index has to catch up on and lets one worker thread do it in passes. Calls
 * from outside and notices from the catalogue change a few fields under mutex_ and merge their
 * request into pending_. run() takes all of it at once when no import is open, and process()
 * carries it out through a FindCatchUp. A pass that is interrupted or meets damage can put work
 * back into pending_ for the next one. Numbers from sequence_ tell whether a pass began late
 * enough to let a cleaned source show again in searches.
 */
#include "catalogue/FindIndexer.h"

#include "catalogue/FindCatchUp.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <system_error>

namespace tarnwick {

namespace {
// Larger than any pass number, so no pass can show a source again while its rows are still being
// deleted.
constexpr qint64 notYet = std::numeric_limits<qint64>::max();
} // namespace

void FindIndexer::Work::add(const Work &other)
{
    check = check || other.check;
    remake = remake || other.remake;
    dropAll = dropAll || other.dropAll;
    sources.insert(other.sources.begin(), other.sources.end());
}

FindIndexer::FindIndexer(const Aliases &aliases, QObject *parent) : QObject(parent), aliases_(aliases)
{
    // The cast is made here because the observer is a private base, which the library code behind
    // emplace() may not convert to.
    changes_.emplace(aliases_, static_cast<CatalogueObserver &>(*this));
}

FindIndexer::~FindIndexer()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or the worker could test it just before the change, miss the
        // wake-up and sleep on while join() waits.
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void FindIndexer::start()
{
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        return;
    // The first pass compares the counts of every source, which finds what changed while no
    // indexer ran. The new thread waits in run() for the mutex held here.
    pending_.check = true;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &e) {
        problem_ = QStringLiteral("The catalogue cannot be indexed: %1.").arg(QString::fromLocal8Bit(e.what()));
    }
}

void FindIndexer::schedule(const Work &work)
{
    {
        std::lock_guard lock(mutex_);
        pending_.add(work);
    }
    wake_.notify_all();
}

void FindIndexer::importStarting()
{
    std::lock_guard lock(mutex_);
    ++imports_;
}

void FindIndexer::importEnded(const QString &sourceName)
{
    Work work;
    if (sourceName.isEmpty())
        work.check = true;
    else
        work.sources.insert(sourceName);
    {
        std::lock_guard lock(mutex_);
        // Lowered before schedule(), so that its wake-up finds the worker free to start. With two
        // imports open the first end leaves 1, and its source waits in pending_ for the second.
        imports_ = std::max(imports_ - 1, 0);
    }
    schedule(work);
}

void FindIndexer::clearing(const QString &sourceName)
{
    std::lock_guard lock(mutex_);
    if (sourceName.isEmpty())
        allLeftOut_ = notYet;
    else
        leftOut_[sourceName] = notYet;
}

void FindIndexer::cleared(const QString &sourceName)
{
    Work work;
    {
        std::lock_guard lock(mutex_);
        // A pass that took its work earlier has a smaller number and may have read rows deleted
        // since. If this request gets 5, a running pass 4 keeps the source left out, and a pass
        // numbered 5 or higher may show it.
        const qint64 request = ++sequence_;
        if (sourceName.isEmpty()) {
            allLeftOut_ = request;
            work.dropAll = true;
        } else {
            leftOut_[sourceName] = request;
            work.sources.insert(sourceName);
        }
    }
    schedule(work);
}

void FindIndexer::damaged()
{
    Work work;
    work.remake = true;
    schedule(work);
}

void FindIndexer::behind()
{
    Work work;
    work.check = true;
    schedule(work);
}

bool FindIndexer::isIndexing() const
{
    std::lock_guard lock(mutex_);
    return running_ || !pending_.empty();
}

FindIndexer::LeftOut FindIndexer::leftOut() const
{
    std::lock_guard lock(mutex_);
    LeftOut out;
    out.all = allLeftOut_ != 0;
    for (const auto &entry : leftOut_)
        out.sources << entry.first;
    return out;
}

QString FindIndexer::problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

void FindIndexer::setCommitHook(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    commitHook_ = std::move(hook);
}

void FindIndexer::setRowsPerCommit(int rows)
{
    std::lock_guard lock(mutex_);
    rowsPerCommit_ = rows;
}

bool FindIndexer::waitIdle(int ms)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(ms),
                          [this] { return !running_ && pending_.empty(); });
}

bool FindIndexer::keepGoing()
{
    std::lock_guard lock(mutex_);
    return !stopping_ && imports_ == 0;
}

void FindIndexer::setIndexing(bool indexing)
{
    {
        std::lock_guard lock(mutex_);
        if (indexing_ == indexing)
            return;
        indexing_ = indexing;
    }
    // Sent without the mutex: a directly connected slot runs inside this call and may ask
    // isIndexing(), which locks it.
    emit indexingChanged(indexing);
}

void FindIndexer::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (imports_ == 0 && !pending_.empty()); });
        if (stopping_)
            break;
        Work work = std::move(pending_);
        // Moving leaves the flags as they were; without this reset a check would stay pending and
        // pass would follow pass without end.
        pending_ = Work();
        running_ = true;
        const qint64 pass = sequence_;
        lock.unlock();
        setIndexing(true);
        process(std::move(work), pass);
        lock.lock();
        running_ = false;
        // Work that came in during the pass keeps the state at indexing and waitIdle() waiting,
        // even if an import delays the next pass.
        const bool more = !pending_.empty();
        lock.unlock();
        setIndexing(more);
        lock.lock();
        if (!more)
            idle_.notify_all();
    }
    running_ = false;
    idle_.notify_all();
}

void FindIndexer::process(Work work, qint64 pass)
{
    const auto setProblem = [this](const QString &text) {
        std::lock_guard lock(mutex_);
        problem_ = text;
    };
    // Work not done now is done by the next pass.
    const auto later = [this](Work rest) {
        std::lock_guard lock(mutex_);
        pending_.add(rest);
    };
    const std::unique_ptr<FindCatchUp> sync = newFindCatchUp(aliases_);
    // Another program may hold the lock for a pass of its own. It is tried again every 200 ms, and
    // only the end of this indexer breaks off the wait.
    while (!sync->tryLock()) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; }))
            return;
    }
    bool remade = false;
    if (!sync->open(work.remake, &remade)) {
        setProblem(sync->lastError());
        return;
    }
    {
        std::lock_guard lock(mutex_);
        sync->setRowsPerCommit(rowsPerCommit_);
    }
    // An index found damaged again right after it was made anew is no
    // matter of this index: the pass says so instead of going round.
    const auto remake = [&] {
        if (work.remake || remade) {
            setProblem(QStringLiteral("%1: %2").arg(sync->where(), sync->lastError()));
            return;
        }
        Work again;
        again.remake = true;
        again.check = true;
        later(again);
    };
    if (work.dropAll && !sync->dropAll()) {
        sync->lastFailureIsDamage() ? remake() : setProblem(sync->lastError());
        return;
    }
    std::set<QString> sources = work.sources;
    if (work.check || remade || work.remake) {
        // Compared in both directions. With A 10 and B 5 in the tables and A 10 and C 3 in the
        // index, B is added because the index lacks it and C because the tables do.
        const auto tables = sync->tableCounts();
        const auto index = sync->indexCounts();
        if (!tables || !index) {
            sync->lastFailureIsDamage() ? remake() : setProblem(sync->lastError());
            return;
        }
        for (const auto &[name, counts] : *tables)
            if (auto it = index->find(name); it == index->end() || !(it->second == counts))
                sources.insert(name);
        for (const auto &entry : *index)
            if (!tables->count(entry.first))
                sources.insert(entry.first);
    }
    QString failure;
    for (auto it = sources.begin(); it != sources.end(); ++it) {
        const auto step = [this] {
            std::function<void()> hook;
            {
                std::lock_guard lock(mutex_);
                // Copied, so the hook runs without the mutex and may call this object.
                hook = commitHook_;
            }
            if (hook)
                hook();
            return keepGoing();
        };
        const bool stopped = !keepGoing();
        if (stopped || !sync->catchUp(*it, step)) {
            if (!stopped && sync->lastFailureIsDamage()) {
                remake();
                return;
            }
            // An empty error stands for a stop asked for by step(), not a failure. The source at
            // hand goes back too: stopped in B of A, B and C, the next pass gets B and C.
            if (stopped || sync->lastError().isEmpty()) {
                Work rest;
                rest.sources.insert(it, sources.end());
                later(rest);
                return;
            }
            // A failure that is not damage does not hold up the other sources; the last message is
            // kept.
            failure = sync->lastError();
            continue;
        }
        std::lock_guard lock(mutex_);
        if (auto left = leftOut_.find(*it); left != leftOut_.end() && left->second <= pass)
            leftOut_.erase(left);
    }
    std::lock_guard lock(mutex_);
    // Emptying everything covers the single sources as well, so their entries go too, except those
    // of a newer clean.
    if (work.dropAll && allLeftOut_ <= pass) {
        allLeftOut_ = 0;
        for (auto left = leftOut_.begin(); left != leftOut_.end();)
            left = left->second <= pass ? leftOut_.erase(left) : std::next(left);
    }
    // Empty after a pass without failures, which clears an earlier message.
    problem_ = failure;
}

} // namespace tarnwick
