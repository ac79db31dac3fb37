#pragma once

#include "FetchTypes.h"

#include <QString>

namespace tarnwick::fetch {

class CurlTransfer;
class FetchAddress;

// Fetches a file of the download list into a folder (the user's Downloads):
// the bytes go to `<target>.part`, which a later download continues (HTTP
// Range, FTP REST), and the finished file is renamed into place with the
// server's time. A transfer that breaks off keeps its .part for the next try.
// Blocks: run it off the window's thread (FetchJob).
class FileDownload {
public:
    explicit FileDownload(FetchOptions options = {}, FetchControl control = {});

    FetchResult download(const QString &url, const QString &target);
    QString lastError() const { return error_; }
    static QString partPath(const QString &target);

private:
    FetchResult run(const QString &url, const QString &target);
    FetchResult attempt(CurlTransfer &transfer, const FetchAddress &address, const QString &target, bool *restart);

    FetchOptions options_;
    FetchControl control_;
    QString error_;
};

} // namespace tarnwick::fetch
