/*
 * Works through a queue of source names with one FetchJob at a time. fetchSource or fetchAll fills
 * queue_, startNext takes names until startFetch gets a job going, and done deals with the outcome
 * and calls startNext again; idle follows when no further job starts. job_ is set from startFetch
 * until done, and both entry points return at once while it is. The stored validators go into each
 * request, and the new ones are written back by keepValidators.
 */
#include "ListingFetchCommand.h"

#include "ListingFileImport.h"

#include "catalogue/CatalogueStore.h"
#include "fetch/FetchAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>

#include <utility>

namespace tarnwick {

namespace {
const QString noSourceTitle = QStringLiteral("No Source Selected");
const QString noAddressTitle = QStringLiteral("No Listing Address");
// The quoted GMT is literal text and converts nothing, so a time has to be in UTC before it is
// written with this format.
const QString httpDateFormat = QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'");
const QString ftpTimeFormat = QStringLiteral("yyyyMMddhhmmss");

QString serverTimeText(const QDateTime &time)
{
    // With no valid time the status line reads "unchanged since its last fetch".
    return time.isValid() ? QLocale::c().toString(time.toUTC(), httpDateFormat)
                          : QStringLiteral("its last fetch");
}
} // namespace

const QString ListingFetchCommand::windowTitle = QStringLiteral("Fetch Listing");

ListingFetchCommand::ListingFetchCommand(Runtime &runtime, const Configuration &config,
                                         std::function<bool(const QString &)> importSource, QObject *parent)
    : QObject(parent), rt_(runtime), config_(config), importSource_(std::move(importSource))
{
}

ListingFetchCommand::~ListingFetchCommand() = default;

// HTTP's Last-Modified is kept as a server would send it, FTP's MDTM as
// MDTM gives it, so that the records read the same whoever wrote them.
FetchValidators ListingFetchCommand::toRecord(const fetch::Validators &v, bool ftp)
{
    FetchValidators r;
    r.etag = v.etag;
    const QDateTime utc = v.lastModified.toUTC();
    // The two protocols fill different fields: 5 March 2024, 14:07:09 UTC becomes "20240305140709"
    // in ftpModified, or "Tue, 05 Mar 2024 14:07:09 GMT" in lastModified. Only FTP keeps a size,
    // and an invalid time leaves its field empty.
    if (ftp) {
        if (v.lastModified.isValid())
            r.ftpModified = utc.toString(ftpTimeFormat);
        r.ftpSize = v.size;
    } else if (v.lastModified.isValid()) {
        r.lastModified = QLocale::c().toString(utc, httpDateFormat);
    }
    return r;
}

fetch::Validators ListingFetchCommand::fromRecord(const FetchValidators &r, bool ftp)
{
    fetch::Validators v;
    v.etag = r.etag;
    if (ftp) {
        QDateTime t = QDateTime::fromString(r.ftpModified, ftpTimeFormat);
        // The parsed time carries no zone and counts as local. setTimeZone relabels it without
        // moving the clock, so 14:07:09 stays 14:07:09 and becomes UTC; toUTC here would shift it
        // by the local offset.
        t.setTimeZone(QTimeZone::utc());
        v.lastModified = t;
        v.size = r.ftpSize;
    } else {
        QDateTime t = QLocale::c().toDateTime(r.lastModified, httpDateFormat);
        t.setTimeZone(QTimeZone::utc());
        v.lastModified = t;
    }
    // An empty or unreadable text parses to an invalid time, which is put back to a plain default
    // value.
    if (!v.lastModified.isValid())
        v.lastModified = {};
    return v;
}

void ListingFetchCommand::fetchSource(const QString &sourceName)
{
    if (isRunning())
        return;
    if (sourceName.isEmpty()) {
        rt_.dialogs.stop(noSourceTitle, QStringLiteral("You must select an information source to fetch the listing of."));
        return;
    }
    all_ = false;
    queue_ = {sourceName};
    startNext();
}

void ListingFetchCommand::fetchAll()
{
    if (isRunning())
        return;
    const std::unique_ptr<CatalogueStore> store = openCatalogue(config_.aliases);
    const auto sources = store->open(Table::Source) ? store->sources() : std::nullopt;
    if (!sources) {
        rt_.dialogs.stop(QStringLiteral("Error!"),
                         QStringLiteral("Unable to open file :cica:source\n\n") + store->lastError());
        return;
    }
    queue_.clear();
    for (const SourceRecord &s : *sources) {
        const Lookup<SourceExtras> extras = store->sourceExtras(s.sourceName);
        // Sources without an address are passed over here without a box, as are those whose extras
        // are missing or cannot be read. A name that occurs twice in the table is queued once.
        if (extras && !extras->listingAddress.trimmed().isEmpty() && !queue_.contains(s.sourceName))
            queue_ << s.sourceName;
    }
    if (queue_.isEmpty()) {
        rt_.dialogs.stop(noAddressTitle, QStringLiteral("No source has a listing address.  Set one in the Sources window "
                                                        "(Catalogue, Sources...)."));
        return;
    }
    all_ = true;
    startNext();
}

void ListingFetchCommand::cancel()
{
    // The queue is emptied first so that no other source follows. The job is only asked to stop:
    // job_ stays set, and isRunning true, until its end arrives in done.
    queue_.clear();
    if (job_)
        job_->cancel();
}

void ListingFetchCommand::startNext()
{
    // Leaves as soon as a job is running. A refused source has had its box by then, and in a fetch
    // of all sources the loop goes on to the next name.
    while (!queue_.isEmpty()) {
        if (startFetch(queue_.takeFirst()))
            return;
        if (!all_)
            break;
    }
    emit idle();
}

// False after a box when the source's listing cannot be fetched.
bool ListingFetchCommand::startFetch(const QString &sourceName)
{
    const std::unique_ptr<CatalogueStore> store = openCatalogue(config_.aliases);
    const Lookup<SourceExtras> extras = store->sourceExtras(sourceName);
    // A failed lookup is told apart from a source with no extras record; the latter is treated as
    // having no address.
    if (extras.isFailed()) {
        rt_.dialogs.stop(QStringLiteral("Error!"), store->lastError());
        return false;
    }
    const QString address = extras ? extras->listingAddress.trimmed() : QString();
    if (address.isEmpty()) {
        rt_.dialogs.stop(noAddressTitle, QStringLiteral("%1 has no listing address.  Set one in the Sources window "
                                                        "(Catalogue, Sources...).")
                                             .arg(sourceName));
        return false;
    }
    const fetch::FetchAddress checked(address);
    if (!checked.isValid()) {
        rt_.dialogs.stop(QStringLiteral("Fetch Failed"), checked.lastError());
        return false;
    }
    const QString target = ListingFileImport(rt_, config_.aliases).indexFile(sourceName);
    if (target.isEmpty()) {
        rt_.dialogs.stop(QStringLiteral("Fetch Failed"),
                         QStringLiteral("%1 has no Import Name, so its listing has nowhere to go.  Set one in "
                                        "the Sources window (Catalogue, Sources...).")
                             .arg(sourceName));
        return false;
    }
    QDir().mkpath(QFileInfo(target).absolutePath()); // "aminet/INDEX" has a folder of its own
    fetch::FetchJob::Request request;
    request.kind = fetch::FetchJob::Kind::Listing;
    request.url = address;
    request.target = target;
    // The protocol of the present address decides which stored fields are read, so after a change
    // from HTTP to FTP the old HTTP date is not used.
    request.previous = fromRecord(extras->validators, checked.isFtp());
    request.options = options;
    current_ = sourceName;
    // The display form goes into the messages and the started signal, and keepValidators later
    // reads the protocol from it.
    address_ = checked.display();
    job_ = std::make_unique<fetch::FetchJob>(request);
    connect(job_.get(), &fetch::FetchJob::progress, this, &ListingFetchCommand::progress);
    // Queued, so that done runs from the event loop after the job's own signal has returned, and
    // not inside it. done gives the job up and may run a whole import.
    connect(job_.get(), &fetch::FetchJob::finished, this, &ListingFetchCommand::done, Qt::QueuedConnection);
    rt_.status.show(QStringLiteral("%1: fetching the listing from %2...").arg(sourceName, address_));
    // Emitted before the job starts, so a listener can set itself up before the first progress
    // arrives.
    emit started(sourceName, address_);
    job_->start();
    return true;
}

void ListingFetchCommand::keepValidators(const QString &source, const fetch::Validators &validators)
{
    const std::unique_ptr<CatalogueStore> store = openCatalogue(config_.aliases);
    // A failure here costs only the comparison at the next fetch; the fetched file stays in place.
    if (!store->setFetchValidators(source, toRecord(validators, fetch::FetchAddress(address_).isFtp())))
        rt_.dialogs.stop(QStringLiteral("Error!"),
                         QStringLiteral("The listing of %1 was fetched, but what the server said of it "
                                        "could not be kept for the next fetch.\n\n%2")
                             .arg(source, store->lastError()));
}

void ListingFetchCommand::done(const fetch::FetchResult &result)
{
    // The job's thread has ended once it has said so; it goes after this slot.
    std::unique_ptr<fetch::FetchJob> job = std::move(job_);
    job.release()->deleteLater();
    const QString source = current_;
    emit stopped();
    switch (result.outcome) {
    case fetch::FetchOutcome::Unchanged:
        // The server's file is the one already known, so its validators are stored without an
        // import.
        keepValidators(source, result.validators);
        rt_.status.show(QStringLiteral("%1: the listing is unchanged since %2")
                            .arg(source, serverTimeText(result.serverTime)));
        break;
    case fetch::FetchOutcome::Fetched:
        rt_.status.show(QStringLiteral("%1: the listing was fetched (%2 bytes)").arg(source).arg(result.bytes));
        // The answer of the import decides. Were the validators stored after a No, the next fetch
        // could find the listing unchanged and would not come to this import again.
        if (importSource_(source))
            keepValidators(source, result.validators);
        else
            rt_.status.show(QStringLiteral("%1: the listing was fetched (%2 bytes) but not imported; the next fetch "
                                           "fetches it again")
                                .arg(source)
                                .arg(result.bytes));
        break;
    case fetch::FetchOutcome::Busy:
        rt_.dialogs.stop(QStringLiteral("Fetch Busy"), result.error);
        break;
    case fetch::FetchOutcome::Cancelled:
        // With the queue empty, startNext below finds nothing to do and emits idle.
        queue_.clear();
        rt_.status.show(QStringLiteral("%1: the fetch of the listing was cancelled; the index file is as it was")
                            .arg(source));
        break;
    case fetch::FetchOutcome::Failed:
        // The queue is kept, as it is after Busy, so a fetch of all sources goes on once the box
        // is closed.
        rt_.dialogs.stop(QStringLiteral("Fetch Failed"),
                         QStringLiteral("The listing of %1 was not fetched; its index file is as it was.\n\n%2")
                             .arg(source, result.error));
        break;
    }
    startNext();
}

} // namespace tarnwick
