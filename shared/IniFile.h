#pragma once

#include <QString>

#include "Settings.h"

namespace tarnwick {

// The two operations that carry the settings library.

// The key's value, or "" when the file, the section or the key does not exist.
TARNWICK_SHARED_API QString readIniKey(const QString &fileName, const QString &section,
                                       const QString &key);

// Creates the file (never its directory), adds the section or key when
// missing, replaces the value, leaves every other line as it was. False when
// the file cannot be written.
TARNWICK_SHARED_API bool writeIniKey(const QString &fileName, const QString &section,
                                     const QString &key, const QString &value);

} // namespace tarnwick
