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
    delete progress_;
}

void FileDownloader::download(const QString &address, const QString &pathName, const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    if (job_) {
        runtime_.status.show(QStringLiteral("A download is running already: %1").arg(url_));
        return;
    }
    const QString where = pathName + QLatin1Char('/') + fileName;
    const QString url = downloadUrl(address, pathName, fileName);
    if (url.isEmpty()) {
        boxes_.downloadRefused(QStringLiteral("Cannot download %1: the InterNet Address \"%2\" is not a valid address.")
                                   .arg(withVisibleControls(where), withVisibleControls(address)));
        return;
    }
    const fetch::FetchAddress checked(url);
    if (!checked.isValid()) {
        boxes_.downloadRefused(checked.lastError());
        return;
    }
    const QString name = downloadFileName(fileName);
    if (name.isEmpty()) {
        boxes_.downloadRefused(QStringLiteral("Cannot download %1: \"%2\" names no file to save.")
                                   .arg(checked.display(), withVisibleControls(fileName)));
        return;
    }
    const QString folder = runtime_.dialogs.downloadsFolder();
    if (folder.isEmpty()) {
        boxes_.downloadRefused(QStringLiteral("Cannot download %1: there is no Downloads folder to save it in.")
                                   .arg(checked.display()));
        return;
    }
    url_ = checked.display();
    target_ = QDir(folder).filePath(name);
    job_ = std::make_unique<fetch::FetchJob>(
        fetch::FetchJob::Request{fetch::FetchJob::Kind::File, url, target_, {}, options_});
    connect(job_.get(), &fetch::FetchJob::progress, this, &FileDownloader::showProgress);
    connect(job_.get(), &fetch::FetchJob::finished, this, &FileDownloader::done);
    openProgressWindow();
    runtime_.status.show(QStringLiteral("Downloading %1").arg(url_));
    job_->start();
}

void FileDownloader::cancel()
{
    if (job_)
        job_->cancel();
}

void FileDownloader::openProgressWindow()
{
    // Not modal: the browser goes on while the file comes.
    auto *box = new QDialog(window_);
    box->setObjectName(QStringLiteral("downloadProgress"));
    box->setWindowTitle(QStringLiteral("Download"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(box);
    auto *title = new QLabel(QStringLiteral("%1\nto %2").arg(url_, QDir::toNativeSeparators(target_)), box);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(title);
    progressBar_ = new QProgressBar(box);
    progressBar_->setObjectName(QStringLiteral("downloadProgressBar"));
    progressBar_->setRange(0, 0);
    layout->addWidget(progressBar_);
    progressText_ = new QLabel(QStringLiteral("Connecting…"), box);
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
    if (total > 0) {
        // Permille keeps large files inside the bar's int range.
        progressBar_->setRange(0, 1000);
        progressBar_->setValue(int(std::min<qint64>(1000, received * 1000 / total)));
        progressText_->setText(QStringLiteral("%1 of %2, %3")
                                   .arg(locale.formattedDataSize(received), locale.formattedDataSize(total), rate));
    } else {
        progressText_->setText(QStringLiteral("%1, %2").arg(locale.formattedDataSize(received), rate));
    }
}

void FileDownloader::done(const fetch::FetchResult &result)
{
    // The job emitted this; it goes once its signal has returned.
    job_.release()->deleteLater();
    if (progress_) {
        progress_->disconnect(this);
        progress_->close();
    }
    switch (result.outcome) {
    case fetch::FetchOutcome::Fetched:
    case fetch::FetchOutcome::Unchanged:
        runtime_.status.show(QStringLiteral("Downloaded %1 to %2").arg(url_, QDir::toNativeSeparators(target_)));
        break;
    case fetch::FetchOutcome::Cancelled:
        runtime_.status.show(result.error);
        break;
    case fetch::FetchOutcome::Failed:
        // A file the server refused leaves an empty .part, which has nothing
        // to continue and would only litter the Downloads folder.
        if (const QString part = fetch::FileDownload::partPath(target_); QFileInfo(part).size() == 0)
            QFile::remove(part);
        [[fallthrough]];
    case fetch::FetchOutcome::Busy:
        runtime_.status.clear();
        boxes_.downloadFailed(result.error);
        break;
    }
    emit finished(result);
}

} // namespace tarnwick
