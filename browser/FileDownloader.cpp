/*
 * Downloads one file, or a list of files one after another, with a progress window and a message
 * at the end. start() checks a file and launches its job, and done() receives the result. For a
 * list, done() calls startNext() until the queue is empty and endAll() sums up. At most one job is
 * meant to exist, and job_ being set is what marks a download as running. The flag all_ decides
 * whether failures are shown at once or collected in missed_.
 */
#include "FileDownloader.h"

#include "DownloadAddress.h"

#include "catalogue/TransferLog.h"
#include "fetch/FetchAddress.h"
#include "fetch/FetchJob.h"
#include "fetch/FileDownload.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {

FileDownloader::FileDownloader(Runtime &runtime, const BrowserBoxes &boxes, QWidget *window)
    : QObject(window), runtime_(runtime), boxes_(boxes), window_(window)
{
}

FileDownloader::~FileDownloader()
{
    // The job's destructor cancels it and waits for its thread.
    job_.reset();
    // The dialog's parent is the window, not this object, so it would otherwise outlive the
    // downloader.
    delete progress_;
}

void FileDownloader::download(const QString &address, const QString &pathName, const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    // A running download is never replaced or queued behind; the request is dropped with a note on
    // the status line.
    if (job_) {
        runtime_.status.show(QStringLiteral("A download is running already: %1").arg(url_));
        return;
    }
    all_ = false;
    if (const QString refused = start(address, pathName, fileName); !refused.isEmpty())
        boxes_.downloadRefused(refused);
}

void FileDownloader::downloadAll(const QList<Item> &items)
{
    if (job_) {
        runtime_.status.show(QStringLiteral("A download is running already: %1").arg(url_));
        return;
    }
    // Everything a batch counts is reset here, so nothing carries over from an earlier one. total_
    // keeps the full number while queue_ shrinks.
    all_ = true;
    cancelled_ = false;
    queue_ = items;
    total_ = int(items.size());
    downloaded_ = 0;
    missed_.clear();
    startNext();
}

// Skips over items that are refused, noting the reason for each, and returns as soon as one job
// has started; done() comes back here for the next. An item may arrive with its refusal already
// filled in and is then not tried. An empty list goes straight to endAll().
void FileDownloader::startNext()
{
    while (!queue_.isEmpty()) {
        const Item item = queue_.takeFirst();
        QString refused = item.refused;
        if (refused.isEmpty())
            refused = start(item.address, item.pathName, item.fileName);
        if (refused.isEmpty())
            return;
        missed_ << refused;
    }
    endAll();
}

// Runs once per batch, cancelled or not, and both ways emit allFinished. Failures are shown
// together in one box, so that a long list does not stop at each.
void FileDownloader::endAll()
{
    all_ = false;
    closeProgressWindow();
    if (cancelled_) {
        // Asked for: no box for the files that were not tried.
        runtime_.status.show(
            QStringLiteral("Download All was cancelled after %1 of %2 files").arg(downloaded_).arg(total_));
        emit allFinished(downloaded_, total_);
        return;
    }
    const QString folder = QDir::toNativeSeparators(runtime_.dialogs.downloadsFolder());
    runtime_.status.show(QStringLiteral("Downloaded %1 of %2 files to %3").arg(downloaded_).arg(total_).arg(folder));
    if (!missed_.isEmpty())
        boxes_.downloadFailed(QStringLiteral("%1 of the %2 files on the transfer log did not come:\n\n%3")
                                  .arg(missed_.size())
                                  .arg(total_)
                                  .arg(missed_.join(u'\n')));
    emit allFinished(downloaded_, total_);
}

// Returns an empty string once the job is started, otherwise the reason for the refusal, leaving
// it to the caller to show or collect it. All checks come before url_, target_ and job_ are set,
// so a refused file changes none of them.
QString FileDownloader::start(const QString &address, const QString &pathName, const QString &fileName)
{
    const QString where = pathName + QLatin1Char('/') + fileName;
    if (fileName.isEmpty())
        return QStringLiteral("Cannot download %1: it names no file.").arg(withVisibleControls(where));
    const QString url = downloadUrl(address, pathName, fileName);
    if (url.isEmpty())
        return QStringLiteral("Cannot download %1: the InterNet Address \"%2\" is not a valid address.")
            .arg(withVisibleControls(where), withVisibleControls(address));
    const fetch::FetchAddress checked(url);
    if (!checked.isValid())
        return checked.lastError();
    const QString name = downloadFileName(fileName);
    if (name.isEmpty())
        return QStringLiteral("Cannot download %1: \"%2\" names no file to save.")
            .arg(checked.display(), withVisibleControls(fileName));
    const QString folder = runtime_.dialogs.downloadsFolder();
    if (folder.isEmpty())
        return QStringLiteral("Cannot download %1: there is no Downloads folder to save it in.").arg(checked.display());
    // url_ is the form for messages; the job itself gets the full url.
    url_ = checked.display();
    target_ = QDir(folder).filePath(name);
    job_ = std::make_unique<fetch::FetchJob>(
        fetch::FetchJob::Request{fetch::FetchJob::Kind::File, url, target_, {}, options_});
    // Connected before start(), so that no signal of a job that ends quickly is lost.
    connect(job_.get(), &fetch::FetchJob::progress, this, &FileDownloader::showProgress);
    connect(job_.get(), &fetch::FetchJob::finished, this, &FileDownloader::done);
    openProgressWindow();
    QString title = QStringLiteral("%1\nto %2").arg(url_, QDir::toNativeSeparators(target_));
    // The current item has already left the queue: with 5 files in total and 3 still queued, this
    // reads "file 2 of 5".
    if (all_)
        title += QStringLiteral("\n(file %1 of %2)").arg(total_ - queue_.size()).arg(total_);
    progressTitle_->setText(title);
    // A range of 0 to 0 makes the bar show activity without a percentage, until showProgress()
    // learns a total.
    progressBar_->setRange(0, 0);
    progressText_->setText(QStringLiteral("Connecting…"));
    runtime_.status.show(QStringLiteral("Downloading %1").arg(url_));
    job_->start();
    return {};
}

// Only asks the job to stop; the cleanup waits for its finished signal. In a batch the emptied
// queue then makes startNext() go straight to endAll(), where cancelled_ picks the short message.
// For a single file cancelled_ stays false.
void FileDownloader::cancel()
{
    cancelled_ = all_;
    queue_.clear();
    if (job_)
        job_->cancel();
}

void FileDownloader::openProgressWindow()
{
    // In a batch the window of the previous file is used again, with new texts from start().
    if (progress_)
        return;
    // Not modal: the browser goes on while the file comes.
    auto *box = new QDialog(window_);
    box->setObjectName(QStringLiteral("downloadProgress"));
    box->setWindowTitle(QStringLiteral("Download"));
    // The labels and the bar are children of the box and go with it, which is why showProgress()
    // checks progress_ before touching them.
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(box);
    progressTitle_ = new QLabel(box);
    progressTitle_->setObjectName(QStringLiteral("downloadProgressTitle"));
    progressTitle_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(progressTitle_);
    progressBar_ = new QProgressBar(box);
    progressBar_->setObjectName(QStringLiteral("downloadProgressBar"));
    layout->addWidget(progressBar_);
    progressText_ = new QLabel(box);
    progressText_->setObjectName(QStringLiteral("downloadProgressText"));
    layout->addWidget(progressText_);
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), box);
    cancelButton->setObjectName(QStringLiteral("downloadCancel"));
    layout->addWidget(cancelButton, 0, Qt::AlignRight);
    connect(cancelButton, &QPushButton::clicked, this, &FileDownloader::cancel);
    // Esc and the window's close button stop the download too.
    connect(box, &QDialog::rejected, this, &FileDownloader::cancel);
    progress_ = box;
    box->show();
}

void FileDownloader::showProgress(qint64 received, qint64 total, double bytesPerSecond)
{
    if (!progress_)
        return;
    const QLocale locale;
    const QString rate = locale.formattedDataSize(qint64(bytesPerSecond)) + QStringLiteral("/s");
    // Without a known total only the amount and the rate are shown, and the bar stays as start()
    // left it.
    if (total > 0) {
        // Permille keeps large files inside the bar's int range.
        progressBar_->setRange(0, 1000);
        // 3,000,000 of 12,000,000 bytes gives 250, a quarter of the bar. The cap holds the bar at
        // its end if more arrives than was announced.
        progressBar_->setValue(int(std::min<qint64>(1000, received * 1000 / total)));
        progressText_->setText(QStringLiteral("%1 of %2, %3")
                                   .arg(locale.formattedDataSize(received), locale.formattedDataSize(total), rate));
    } else {
        progressText_->setText(QStringLiteral("%1, %2").arg(locale.formattedDataSize(received), rate));
    }
}

void FileDownloader::closeProgressWindow()
{
    if (progress_) {
        // Closing a visible dialog emits rejected, which would call cancel(). By then endAll() has
        // cleared all_, so cancel() would set cancelled_ back to false and a cancelled batch would
        // be reported as an ordinary one.
        progress_->disconnect(this);
        progress_->close();
    }
}

// Handles the end of a job, whatever its outcome. Releasing job_ first leaves it null, so that the
// next file can start from here. A .part file that does not exist also has size 0; removing it
// then simply fails. One with content is kept.
void FileDownloader::done(const fetch::FetchResult &result)
{
    // The job emitted this; it goes once its signal has returned.
    job_.release()->deleteLater();
    // A file the server refused leaves an empty .part, which has nothing
    // to continue and would only litter the Downloads folder.
    if (result.outcome == fetch::FetchOutcome::Failed)
        if (const QString part = fetch::FileDownload::partPath(target_); QFileInfo(part).size() == 0)
            QFile::remove(part);
    // In a batch the progress window stays open and no box appears. A cancelled file lands in
    // missed_ too, but endAll() returns before showing that list.
    if (all_) {
        if (result.succeeded())
            ++downloaded_;
        else
            missed_ << result.error;
        emit finished(result);
        startNext();
        return;
    }
    closeProgressWindow();
    switch (result.outcome) {
    case fetch::FetchOutcome::Fetched:
    case fetch::FetchOutcome::Unchanged:
        runtime_.status.show(QStringLiteral("Downloaded %1 to %2").arg(url_, QDir::toNativeSeparators(target_)));
        break;
    // The user asked for this, so the status line is enough.
    case fetch::FetchOutcome::Cancelled:
        runtime_.status.show(result.error);
        break;
    case fetch::FetchOutcome::Failed:
    case fetch::FetchOutcome::Busy:
        // Takes away the "Downloading" message before the box opens.
        runtime_.status.clear();
        boxes_.downloadFailed(result.error);
        break;
    }
    emit finished(result);
}

} // namespace tarnwick
