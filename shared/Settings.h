#pragma once

#include "catalogue/Aliases.h"

#include <QString>

#if defined(TARNWICK_SHARED_BUILD)
#define TARNWICK_SHARED_API Q_DECL_EXPORT
#else
#define TARNWICK_SHARED_API Q_DECL_IMPORT
#endif

namespace tarnwick {

// The settings library: carries the chosen source from the menu to the form it
// opens next through the private settings file, and looks up a source's index
// file name. Keeps no state; reports failure only through its results.

// The "Import Name" of the first SOURCE.DB record (in table order) whose
// "Source Name" equals sourceName; "" when the table does not open or no record
// matches. aliasName and DB_name name the table, for example ":cica:", "source".
TARNWICK_SHARED_API QString getSourceFileName(const Aliases &aliases, const QString &aliasName,
                                              const QString &DB_name, const QString &sourceName);

// Both write every key, in order, even after a failed one; true when all went in.
TARNWICK_SHARED_API bool writeImportINI(const QString &fileName, const QString &sectionName,
                                        const QString &YieldStatus, const QString &sourceName,
                                        const QString &sleepEveryNth, const QString &dialogTitle);
TARNWICK_SHARED_API bool writeViewINI(const QString &fileName, const QString &sectionName,
                                      const QString &sourceName, const QString &sourceDescription);

// Every out parameter is overwritten, with "" where nothing is stored.
TARNWICK_SHARED_API void readViewINI(const QString &fileName, const QString &sectionName,
                                     QString &sourceName, QString &sourceDescription);
TARNWICK_SHARED_API void readImportINI(const QString &fileName, const QString &sectionName,
                                       QString &YieldStatus, QString &sourceName,
                                       QString &sleepEveryNth, QString &dialogTitle);

} // namespace tarnwick
