#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/CatalogueChanges.h"

#include <QObject>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace tarnwick {

// Keeps the index of Find in Catalogue current, on a thread of its own, so
// no window waits for it and an import runs as fast as without it: the
// index catches up after each import and each Clean, not during them. At
// its start it compares the index with the tables, rebuilds a missing or
// damaged index, and catches up every source that is behind.
//
// One pass at a time writes an index, in this program or another one on
// the same catalogue (see FindCatchUp). The catalogue's writes and Cleans
// reach it through CatalogueChanges: no caller has to tell it.
class FindIndexer : public QObject, private CatalogueObserver {
    Q_OBJECT
public:
    explicit FindIndexer(const Aliases &aliases, QObject *parent = nullptr);
    ~FindIndexer() override; // ends after the pass's current commit

    void start();

    // An import is about to write the tables: the pass running stops at its
    // next commit, and none starts until every import begun has ended.
    void importStarting();
    void importEnded(const QString &sourceName);
    // A source's rows (all sources' for an empty name) are about to be
    // deleted: searches leave the source out from now until a pass that
    // started after cleared() has brought its part in line.
    void clearing(const QString &sourceName) override;
    void cleared(const QString &sourceName) override;
    // A search met a damaged index: it is made anew.
    void damaged();
    // A search met an index that lacks the tables' rows: every source is
    // compared and caught up.
    void behind();

    // A pass runs or is waiting: searches answer on the rows indexed so far.
    bool isIndexing() const;
    struct LeftOut {
        bool all = false;
        QStringList sources;
    };
    LeftOut leftOut() const;
    // Why the index cannot be kept current (a read-only :cica:, ...); empty when it can.
    QString problem() const;

    // For tests and the benchmark: called on the worker after each commit.
    void setCommitHook(std::function<void()> hook);
    void setRowsPerCommit(int rows);
    // True once nothing is pending or running, within `ms`.
    bool waitIdle(int ms);

signals:
    // From the worker thread; connections to objects of the window's thread are queued.
    void indexingChanged(bool indexing);

private:
    struct Work {
        bool check = false;   // compare the counts of every source
        bool remake = false;  // the index file anew
        bool dropAll = false; // the tables were emptied
        std::set<QString> sources;
        bool empty() const { return !check && !remake && !dropAll && sources.empty(); }
        void add(const Work &other);
    };
    void run();
    void process(Work work, qint64 pass);
    bool keepGoing();
    void setIndexing(bool indexing);
    void schedule(const Work &work);
    void writing(const QString &) override { importStarting(); }
    void written(const QString &sourceName) override { importEnded(sourceName); }

    Aliases aliases_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::thread thread_;
    Work pending_;
    bool running_ = false;
    int imports_ = 0; // begun and not ended: no pass runs meanwhile
    bool stopping_ = false;
    bool indexing_ = false;
    qint64 sequence_ = 0;
    std::map<QString, qint64> leftOut_; // source -> the request that may show it again
    qint64 allLeftOut_ = 0;
    QString problem_;
    std::function<void()> commitHook_;
    int rowsPerCommit_ = 0;
    // Last: it goes first, before anything it may call on.
    std::optional<CatalogueChanges::Subscription> changes_;
};

} // namespace tarnwick
