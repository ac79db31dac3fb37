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
// listing's validators are stored and its import runs; an unchanged one says
// so on the status line; a failure leaves the old index file as it was.
class ListingFetchCommand : public QObject {
    Q_OBJECT
public:
    // `importSource` runs the import of the source of that name, as Data Import does.
    ListingFetchCommand(Runtime &runtime, const Configuration &config,
                        std::function<void(const QString &sourceName)> importSource,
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
    void stopAll();

    Runtime &rt_;
    Configuration config_;
    std::function<void(const QString &)> importSource_;
    QStringList queue_;
    QString current_;
    QString address_;
    bool all_ = false;
    std::unique_ptr<fetch::FetchJob> job_;
};

} // namespace tarnwick
