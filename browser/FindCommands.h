#pragma once

#include "BrowserBoxes.h"
#include "FindWorker.h"

#include "shared/Configuration.h"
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
    // The search the fields ask for, read on the window's thread: the
    // filter with the sources left out now, or the problem of a field.
    struct Prepared {
        bool search = false; // false: `problem` tells why not
        QString problem;
        QString text;
        FindFilter filter;
        bool partial = false; // the index was being built or caught up
    };
    Prepared prepare(const Request &request);
    // The line telling the outcome of the worker's answer to `prepared`,
    // and the indexer told of a damaged or lagging index.
    Outcome finish(const Prepared &prepared, const FindAnswer &answer);
    // Every source of SOURCE.DB: names and descriptions, in table order.
    QStringList sourceNames();
    QStringList sourceDescriptions();

    void addToDownloadList(const FindRow &row);
    void ftpFetch(const FindRow &row, const QString &internetAddress);

    static QString emptyQueryText();

private:
    bool readSources();
    Runtime &runtime_;
    BrowserBoxes boxes_;
    Configuration config_;
    FindIndexer *indexer_;
    TransferLog log_;
    QStringList names_;
    QStringList descriptions_;
    bool sourcesRead_ = false;
};

} // namespace tarnwick
