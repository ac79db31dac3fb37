#pragma once

#include "catalogue/FindSearch.h"

#include <QMetaType>
#include <QObject>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace tarnwick {

class FindThreadSide;

// Rows of the results read on the worker: those of the hits at positions
// number * page size onward. A hit whose row could not be read is nullopt.
struct FindPage {
    quint64 search = 0; // the search they belong to
    qint64 number = 0;
    std::vector<std::optional<FindRow>> rows;
};

// What a search came to, read on the worker.
struct FindAnswer {
    quint64 search = 0;
    bool ran = false;     // false: the search failed (error, damaged)
    QString error;
    bool damaged = false; // the failure came from a damaged index file
    bool behind = false;  // the index lacked the tables' rows
    FindQuery query;
    std::optional<qint64> count; // nullopt: not counted (failed, empty query)
    FindPage first;
    QString emptyCatalogue; // when nothing was found: the answer of an empty catalogue, if it is one
};

// The searches of one Find window, on a thread of their own, so that no
// count or page read holds the window up. A new search supersedes every
// one before it: a superseded search stops at its next step, and neither
// its answer nor its pages are sent. One found in the middle of a step
// (a count of millions) keeps its thread until the step ends, and the new
// search starts at once on a thread of its own. A thread's search object
// is made and used on that thread only.
//
// Dropped while a search runs, the worker lets the thread end by itself
// once the step it is in is done; nothing it sends reaches the window.
class FindWorker : public QObject {
    Q_OBJECT
public:
    explicit FindWorker(const Aliases &aliases, QObject *parent = nullptr);
    ~FindWorker() override;
    FindWorker(const FindWorker &) = delete;
    FindWorker &operator=(const FindWorker &) = delete;

    // A new search; `answered` tells its outcome with the first `pageSize` rows.
    quint64 search(const QString &text, const FindFilter &filter, int pageSize);
    // No search, only whether the catalogue is empty (the fields held no
    // search to run): answered with ran false and no error.
    quint64 checkEmpty();
    // Rows of the search `search`, if no other search came after it.
    void readPage(quint64 search, qint64 number, qint64 first, int size);
    void readAddress(const QString &sourceName);

    quint64 latest() const { return latest_->load(); }
    // Threads of dropped workers that have not ended and been deleted yet.
    static int threadsEnding();

signals:
    void answered(const tarnwick::FindAnswer &answer);
    void pageRead(const tarnwick::FindPage &page);
    void addressRead(const QString &sourceName, const QString &address);

private:
    quint64 next();
    void startThread();
    // Leaves the thread to end after its step, unheard.
    void dropThread();
    Aliases aliases_;
    std::shared_ptr<std::atomic<quint64>> latest_;
    QThread *thread_ = nullptr;
    FindThreadSide *side_ = nullptr; // on the thread
};

} // namespace tarnwick

Q_DECLARE_METATYPE(tarnwick::FindAnswer)
Q_DECLARE_METATYPE(tarnwick::FindPage)
