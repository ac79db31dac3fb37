#pragma once

#include "BrowserBoxes.h"

#include "fetch/FetchTypes.h"
#include "runtime/Runtime.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QString>
#include <QStringList>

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
// naming the address and the reason. Several files (Download All) come one
// after another in the same window; Cancel stops the rest, and one box at
// the end names every file that did not come.
class FileDownloader : public QObject {
    Q_OBJECT
public:
    struct Item {
        QString address; // the source's InterNet Address
        QString pathName;
        QString fileName;
        QString refused; // set: not fetched, this is why
    };

    FileDownloader(Runtime &runtime, const BrowserBoxes &boxes, QWidget *window);
    // Cancels a running download and waits for it (its .part stays).
    ~FileDownloader() override;

    // Nothing for a blank name; one download at a time.
    void download(const QString &address, const QString &pathName, const QString &fileName);
    // Every item in turn; allFinished once the last has ended.
    void downloadAll(const QList<Item> &items);
    bool isRunning() const { return job_ != nullptr; }
    void cancel();
    // For https test servers: whose certificates to trust.
    void setOptions(const fetch::FetchOptions &options) { options_ = options; }

signals:
    void finished(const tarnwick::fetch::FetchResult &result);
    // The end of downloadAll: how many files came of how many.
    void allFinished(int downloaded, int total);

private:
    // Why the file cannot be fetched as it stands; empty when it started.
    QString start(const QString &address, const QString &pathName, const QString &fileName);
    void startNext();
    void endAll();
    void showProgress(qint64 received, qint64 total, double bytesPerSecond);
    void done(const fetch::FetchResult &result);
    void openProgressWindow();
    void closeProgressWindow();

    Runtime &runtime_;
    BrowserBoxes boxes_;
    QWidget *window_;
    fetch::FetchOptions options_;
    std::unique_ptr<fetch::FetchJob> job_;
    QString url_;
    QString target_;
    QPointer<QDialog> progress_;
    QLabel *progressTitle_ = nullptr;
    QLabel *progressText_ = nullptr;
    QProgressBar *progressBar_ = nullptr;
    // Download All: what is left, how many there were and came, what did not.
    bool all_ = false;
    bool cancelled_ = false;
    QList<Item> queue_;
    int total_ = 0;
    int downloaded_ = 0;
    QStringList missed_;
};

} // namespace tarnwick
