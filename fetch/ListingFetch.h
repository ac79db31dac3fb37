#pragma once

#include "FetchTypes.h"

#include <QString>

namespace tarnwick::fetch {

class CurlTransfer;
class FetchAddress;

// Fetches a listing into its place (a file in :cica:) only when it changed
// and only when what arrived is whole and plausible. The body goes to a
// temporary file beside the target, checked as it is written (not an HTML
// page, as long as announced, gzip that inflates to its end when the target
// ends in .gz), and replaces the target in one rename, with the server's
// time as its modification time. On any failure or a cancel the old file
// stays as it was. Blocks: run it off the window's thread (FetchJob).
class ListingFetch {
public:
    explicit ListingFetch(FetchOptions options = {}, FetchControl control = {});

    // `previous` are the validators of the last fetch into `target`; they are
    // only used while `target` exists.
    FetchResult fetch(const QString &url, const QString &target, const Validators &previous = {});
    QString lastError() const { return error_; }

private:
    FetchResult run(const QString &url, const QString &target, const Validators &previous);
    FetchResult download(CurlTransfer &transfer, const FetchAddress &address, const QString &target,
                         const Validators &previous, bool conditional);

    FetchOptions options_;
    FetchControl control_;
    QString error_;
};

} // namespace tarnwick::fetch
