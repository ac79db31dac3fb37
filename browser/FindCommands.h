#pragma once

#include "BrowserBoxes.h"

#include "shared/Configuration.h"
#include "catalogue/FindSearch.h"
#include "catalogue/TransferLog.h"
#include "runtime/Runtime.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tarnwick {

class FindIndexer;

// What the Find in Catalogue window does, without its widgets: the search
// with its filters and the line that tells its outcome, and the download
// list and FTP commands on a result.
class FindCommands {
public:
    // `indexer` may be null: the index is then searched as it is.
    FindCommands(Runtime &runtime, const Configuration &config, FindIndexer *indexer);

    struct Request {
        QString text;
        QString sourceName; // empty: every source
        bool onlyNew = false;
        QString from;       // dates as the file list shows them, or yyyy-MM-dd; empty: open
        QString to;
        bool bestFirst = false;
        FindSort sortBy = FindSort::None; // a column order, over bestFirst
        bool descending = false;
    };
    struct Outcome {
        qint64 rows = 0;
        QString status;
        bool partial = false; // the index was being built or caught up
    };
    Outcome run(const Request &request);

    FindSearch &search() { return *search_; }
    // Every source of SOURCE.DB: names and descriptions, in table order.
    QStringList sourceNames();
    QStringList sourceDescriptions();

    void addToDownloadList(const FindRow &row);
    void ftpFetch(const FindRow &row);

    static QString emptyQueryText();

private:
    bool readSources();
    Runtime &runtime_;
    BrowserBoxes boxes_;
    Configuration config_;
    FindIndexer *indexer_;
    std::unique_ptr<FindSearch> search_;
    TransferLog log_;
    QStringList names_;
    QStringList descriptions_;
    bool sourcesRead_ = false;
};

} // namespace tarnwick
