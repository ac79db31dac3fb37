/*
 * Reads the transfer log, finds an address for the files on it and hands them to a FileDownloader.
 * downloadAll is the entry point and reports what stops the whole run; items works on its
 * arguments alone and marks a single file as refused, so one bad line does not hold up the others.
 */
#include "TransferLogDownload.h"

#include "catalogue/CatalogueStore.h"

#include <QDir>
#include <QHash>

namespace tarnwick {

const QString TransferLogDownload::nothingTitle = QStringLiteral("Nothing to Download");

TransferLogDownload::TransferLogDownload(Runtime &runtime, const Configuration &config, QWidget *window)
    : QObject(window), rt_(runtime), config_(config), boxes_(runtime.dialogs),
      downloader_(new FileDownloader(runtime, boxes_, window))
{
}

QList<FileDownloader::Item> TransferLogDownload::items(const QList<LoggedFile> &files,
                                                        const std::vector<SourceRecord> &sources)
{
    // insert replaces an earlier value, so of two records with the same name the later one's
    // address counts.
    QHash<QString, QString> addresses;
    for (const SourceRecord &s : sources)
        addresses.insert(s.sourceName, s.internetAddress);
    QList<FileDownloader::Item> items;
    for (const LoggedFile &f : files) {
        FileDownloader::Item item{{}, f.pathName, f.fileName, {}};
        if (f.source.sourceName.isEmpty()) {
            item.refused = QStringLiteral("Cannot download \"%1\": the transfer log does not say which source it is "
                                          "from.")
                               .arg(withVisibleControls(f.line));
        } else {
            // A source that is gone yields an empty string here, and one whose address is blank
            // yields blanks; both fall back to the address logged with the file.
            item.address = addresses.value(f.source.sourceName);
            if (item.address.trimmed().isEmpty())
                item.address = f.source.internetAddress;
            if (item.address.trimmed().isEmpty())
                item.refused = QStringLiteral("Cannot download %1/%2: its source %3 has no InterNet Address.")
                                   .arg(withVisibleControls(f.pathName), withVisibleControls(f.fileName),
                                        withVisibleControls(f.source.sourceName));
        }
        // Refused files are added too, so the list has one item per logged file, in the log's
        // order.
        items << item;
    }
    return items;
}

void TransferLogDownload::downloadAll()
{
    if (downloader_->isRunning()) {
        rt_.status.show(QStringLiteral("A download is running already"));
        return;
    }
    const QString log = config_.aliases.transferLogFile();
    QString why;
    // No value means the log could not be read, with the reason in why; an empty list is a log
    // that was read and has no files.
    const std::optional<QList<LoggedFile>> files = readTransferLog(log, &why);
    if (!files) {
        rt_.dialogs.stop(QStringLiteral("Error!"),
                         QStringLiteral("Unable to read the transfer log %1.\n\n%2").arg(QDir::toNativeSeparators(log), why));
        return;
    }
    if (files->isEmpty()) {
        rt_.dialogs.stop(nothingTitle, QStringLiteral("The transfer log %1 has no files on it.  Add files to it in "
                                                      "the browser (Add to download list).")
                                           .arg(QDir::toNativeSeparators(log)));
        return;
    }
    // The sources' addresses of now: a corrected address is the one to use.
    const std::unique_ptr<CatalogueStore> store = openCatalogue(config_.aliases);
    // A catalogue that cannot be opened does not stop the download: with no sources, files use
    // their logged addresses.
    const auto sources = store->open(Table::Source) ? store->sources() : std::nullopt;
    downloader_->downloadAll(items(*files, sources ? *sources : std::vector<SourceRecord>{}));
}

} // namespace tarnwick
