#pragma once

#include "BrowserBoxes.h"

#include "fetch/FetchTypes.h"
#include "runtime/Runtime.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace tarnwick {

namespace fetch {
class FetchJob;
}

// The Download command: fetches one file of the list into the user's
// Downloads folder on a thread of its own, so the window stays usable,
// with a small progress window (bytes, size when known, rate, Cancel). A
// broken-off download keeps its .part, which the next Download continues.
// At the end the status line names the saved file; a failure is a box
// naming the address and the reason.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    FileDownloader(Runtime &runtime, const BrowserBoxes &boxes, QWidget *window);
    // Cancels a running download and waits for it (its .part stays).
    ~FileDownloader() override;

    // Nothing for a blank name; one download at a time.
    void download(const QString &address, const QString &pathName, const QString &fileName);
    bool isRunning() const { return job_ != nullptr; }
    void cancel();
    // For https test servers: whose certificates to trust.
    void setOptions(const fetch::FetchOptions &options) { options_ = options; }

signals:
    void finished(const tarnwick::fetch::FetchResult &result);

private:
    void showProgress(qint64 received, qint64 total, double bytesPerSecond);
    void done(const fetch::FetchResult &result);
    void openProgressWindow();

    Runtime &runtime_;
    BrowserBoxes boxes_;
    QWidget *window_;
    fetch::FetchOptions options_;
    std::unique_ptr<fetch::FetchJob> job_;
    QString url_;
    QString target_;
    QPointer<QDialog> progress_;
    QLabel *progressText_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
};

} // namespace tarnwick
