#pragma once

#include "BrowserBoxes.h"

#include "shared/Configuration.h"
#include "catalogue/TransferLog.h"
#include "runtime/Runtime.h"

#include <QString>

namespace tarnwick {

// The download-list and FTP commands on one file, as the browser's buttons
// and the Find in Catalogue window give them.

// Appends `path/name  description` to the transfer log, with the source it
// is from beside it (for Download All), and says so on the status line; a
// box when that fails.
void addToDownloadList(Runtime &runtime, const BrowserBoxes &boxes, TransferLog &log,
                       const QString &pathName, const QString &fileName, const QString &description,
                       const LoggedSource &source);

// The one argument the FTP program gets: address:path/name.
QString ftpTarget(const QString &address, const QString &pathName, const QString &fileName);

// Starts the FTP program (WS_FTP unless configured) for the file; nothing
// for a blank name, a refusal for a control character or a target that would
// read as an option, a box when it cannot start.
void fetchByFtp(Runtime &runtime, const BrowserBoxes &boxes, const Configuration &config,
                const QString &address, const QString &pathName, const QString &fileName);

} // namespace tarnwick
