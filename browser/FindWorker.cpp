#include "FindWorker.h"

#include "EmptyCatalogue.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <limits>

namespace tarnwick {

// The worker's half: lives on the thread, where it makes its search object
// on first use and keeps it, so the connections stay open from one search
// to the next.
class FindThreadSide : public QObject {
    Q_OBJECT
public:
    FindThreadSide(const Aliases &aliases, std::shared_ptr<std::atomic<quint64>> latest)
        : aliases_(aliases), latest_(std::move(latest))
    {
    }

    void search(quint64 id, const QString &text, const FindFilter &filter, int pageSize);
    void checkEmpty(quint64 id);
    void readPage(quint64 id, qint64 number, qint64 first, int size);
    void readAddress(const QString &sourceName);
    // In a step of a search or a page read.
    bool isBusy() const { return busy_.load(); }

signals:
    void answered(const tarnwick::FindAnswer &answer);
    void pageRead(const tarnwick::FindPage &page);
    void addressRead(const QString &sourceName, const QString &address);

private:
    bool current(quint64 id) const { return latest_->load() == id; }
    FindSearch &searcher();
    FindPage page(quint64 id, qint64 number, qint64 first, int size);

    Aliases aliases_;
    std::shared_ptr<std::atomic<quint64>> latest_;
    std::unique_ptr<FindSearch> search_;
    quint64 ran_ = 0; // the search whose hits search_ holds
    std::atomic<bool> busy_ = false;
};

namespace {
struct Busy {
    explicit Busy(std::atomic<bool> &flag) : flag_(flag) { flag_.store(true); }
    ~Busy() { flag_.store(false); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
    std::atomic<bool> &flag_;
};
} // namespace

FindSearch &FindThreadSide::searcher()
{
    if (!search_)
        search_ = newFindSearch(aliases_);
    return *search_;
}

FindPage FindThreadSide::page(quint64 id, qint64 number, qint64 first, int size)
{
    FindPage page{id, number, {}};
    // Fewer hits than the count (the index moved on since) leave rows blank.
    page.rows.resize(std::size_t(std::max(size, 0)));
    if (const auto hits = searcher().hits(first, size)) {
        for (std::size_t i = 0; i < hits->size() && i < page.rows.size(); ++i)
            page.rows[i] = searcher().row((*hits)[i]);
    }
    return page;
}

void FindThreadSide::search(quint64 id, const QString &text, const FindFilter &filter, int pageSize)
{
    if (!current(id))
        return;
    const Busy busy(busy_);
    FindSearch &find = searcher();
    FindAnswer answer;
    answer.search = id;
    answer.first.search = id;
    ran_ = 0;
    answer.ran = find.run(text, filter);
    if (!answer.ran) {
        answer.error = find.lastError();
        answer.damaged = find.indexDamaged();
    } else {
        answer.query = find.query();
        answer.behind = find.indexBehind();
        if (!answer.query.isEmpty() && current(id)) {
            answer.count = find.count();
            if (!answer.count)
                answer.error = find.lastError();
            else if (current(id)) {
                ran_ = id;
                answer.first = page(id, 0, 0, int(std::min<qint64>(pageSize, *answer.count)));
            }
        }
    }
    if (!current(id))
        return;
    if (answer.count.value_or(0) == 0)
        answer.emptyCatalogue = emptyCatalogueAnswer(aliases_);
    emit answered(answer);
}

void FindThreadSide::checkEmpty(quint64 id)
{
    if (!current(id))
        return;
    FindAnswer answer;
    answer.search = id;
    answer.first.search = id;
    answer.emptyCatalogue = emptyCatalogueAnswer(aliases_);
    if (current(id))
        emit answered(answer);
}

void FindThreadSide::readPage(quint64 id, qint64 number, qint64 first, int size)
{
    if (!current(id) || ran_ != id)
        return;
    const Busy busy(busy_);
    FindPage read = page(id, number, first, size);
    if (current(id))
        emit pageRead(read);
}

void FindThreadSide::readAddress(const QString &sourceName)
{
    emit addressRead(sourceName, searcher().internetAddress(sourceName));
}

namespace {

// Threads of workers dropped while a search ran. Each is deleted with its
// side once it has ended; the application waits for those left at its end.
struct Leftover {
    QThread *thread;
    QObject *side;
};

std::vector<Leftover> &leftovers()
{
    static std::vector<Leftover> all;
    return all;
}

void sweep(bool wait)
{
    std::vector<Leftover> &all = leftovers();
    for (auto it = all.begin(); it != all.end();) {
        // Finished may still be emitting its end: wait() sees it through.
        if (wait || it->thread->isFinished()) {
            it->thread->wait();
            delete it->side;
            delete it->thread;
            it = all.erase(it);
        } else {
            ++it;
        }
    }
}

void sweepAtTheEnd()
{
    sweep(true);
}

} // namespace

FindWorker::FindWorker(const Aliases &aliases, QObject *parent)
    : QObject(parent), aliases_(aliases), latest_(std::make_shared<std::atomic<quint64>>(0))
{
    qRegisterMetaType<FindAnswer>();
    qRegisterMetaType<FindPage>();
    static const bool waited = (qAddPostRoutine(sweepAtTheEnd), true);
    Q_UNUSED(waited);
    sweep(false);
    startThread();
}

FindWorker::~FindWorker()
{
    // Nothing asked so far is current any more: a step running ends the search.
    latest_->store(std::numeric_limits<quint64>::max());
    dropThread();
}

void FindWorker::startThread()
{
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("findWorker"));
    side_ = new FindThreadSide(aliases_, latest_);
    side_->moveToThread(thread_);
    connect(side_, &FindThreadSide::answered, this, &FindWorker::answered);
    connect(side_, &FindThreadSide::pageRead, this, &FindWorker::pageRead);
    connect(side_, &FindThreadSide::addressRead, this, &FindWorker::addressRead);
    thread_->start();
}

void FindWorker::dropThread()
{
    disconnect(side_, nullptr, this, nullptr);
    leftovers().push_back({thread_, side_});
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(thread_, &QThread::finished, app, [] { sweep(false); }, Qt::QueuedConnection);
    thread_->quit();
    thread_ = nullptr;
    side_ = nullptr;
}

int FindWorker::threadsEnding()
{
    sweep(false);
    return int(leftovers().size());
}

quint64 FindWorker::next()
{
    return latest_->fetch_add(1) + 1;
}

quint64 FindWorker::search(const QString &text, const FindFilter &filter, int pageSize)
{
    const quint64 id = next();
    // A step of a superseded search cannot be stopped in the middle: its
    // thread is left to end by itself, and a new one searches at once.
    if (side_->isBusy()) {
        dropThread();
        startThread();
    }
    FindThreadSide *side = side_;
    QMetaObject::invokeMethod(
        side, [side, id, text, filter, pageSize] { side->search(id, text, filter, pageSize); },
        Qt::QueuedConnection);
    return id;
}

quint64 FindWorker::checkEmpty()
{
    const quint64 id = next();
    FindThreadSide *side = side_;
    QMetaObject::invokeMethod(side, [side, id] { side->checkEmpty(id); }, Qt::QueuedConnection);
    return id;
}

void FindWorker::readPage(quint64 search, qint64 number, qint64 first, int size)
{
    FindThreadSide *side = side_;
    QMetaObject::invokeMethod(
        side, [side, search, number, first, size] { side->readPage(search, number, first, size); },
        Qt::QueuedConnection);
}

void FindWorker::readAddress(const QString &sourceName)
{
    FindThreadSide *side = side_;
    QMetaObject::invokeMethod(side, [side, sourceName] { side->readAddress(sourceName); },
                              Qt::QueuedConnection);
}

} // namespace tarnwick

#include "FindWorker.moc"
