#pragma once

#include "catalogue/Records.h"
#include "fetch/FetchJob.h"
#include "fetch/FetchTypes.h"
#include "shared/Configuration.h"
#include "runtime/Runtime.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tarnwick {

// Fetch Listing and Fetch All Listings: each source's listing comes from its
// listing address into the file its import reads, one source after another
// on a thread of the fetch's own, so the menu stays usable. A changed
// listing's import runs, and only once it has run are the server's validators
// stored: a listing the user did not import is fetched again next time. An
// unchanged one says so on the status line; a failure leaves the old index
// file as it was.
class ListingFetchCommand : public QObject {
    Q_OBJECT
public:
    // `importSource` runs the import of the source of that name, as Data Import
    // does, and says whether it ran (false: the user said No, or it could not start).
    ListingFetchCommand(Runtime &runtime, const Configuration &config,
                        std::function<bool(const QString &sourceName)> importSource,
                        QObject *parent = nullptr);
    ~ListingFetchCommand() override;

    // The chosen source's listing; a box when there is no source or no address.
    void fetchSource(const QString &sourceName);
    // Every source with a listing address, in the table's order.
    void fetchAll();
    void cancel();
    bool isRunning() const { return job_ != nullptr; }

    // Certificates and the like for every fetch (tests trust their own).
    fetch::FetchOptions options;

    static const QString windowTitle;

    static FetchValidators toRecord(const fetch::Validators &v, bool ftp);
    static fetch::Validators fromRecord(const FetchValidators &v, bool ftp);

signals:
    void started(const QString &sourceName, const QString &address);
    void progress(qint64 received, qint64 total, double bytesPerSecond);
    // One source's fetch has ended, before its import or box.
    void stopped();
    // Nothing is being fetched any more (all done, stopped or refused).
    void idle();

private:
    void startNext();
    bool startFetch(const QString &sourceName);
    void done(const fetch::FetchResult &result);
    void keepValidators(const QString &source, const fetch::Validators &validators);

    Runtime &rt_;
    Configuration config_;
    std::function<bool(const QString &)> importSource_;
    QStringList queue_;
    QString current_;
    QString address_;
    bool all_ = false;
    std::unique_ptr<fetch::FetchJob> job_;
};

} // namespace tarnwick
