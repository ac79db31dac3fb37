#pragma once

#include "browser/FileDownloader.h"
#include "catalogue/Records.h"
#include "catalogue/TransferLog.h"
#include "shared/Configuration.h"
#include "runtime/Runtime.h"

#include <QList>
#include <QObject>

#include <vector>

class QWidget;

namespace tarnwick {

// Download All: every file on the transfer log, each from the source it was
// added from (at the source's InterNet Address of now, or of then when the
// source is gone or has none now), into the Downloads folder through the Download command's
// own downloader, its progress window and Cancel.
class TransferLogDownload : public QObject {
    Q_OBJECT
public:
    TransferLogDownload(Runtime &runtime, const Configuration &config, QWidget *window);

    // A box when the log cannot be read or has no files.
    void downloadAll();
    FileDownloader &downloader() { return *downloader_; }

    // The log's files as Download All fetches them; one without a known
    // source or address is refused with the reason.
    static QList<FileDownloader::Item> items(const QList<LoggedFile> &files, const std::vector<SourceRecord> &sources);

    static const QString nothingTitle;

private:
    Runtime &rt_;
    Configuration config_;
    BrowserBoxes boxes_;
    FileDownloader *downloader_;
};

} // namespace tarnwick
