#pragma once

#include "Aliases.h"

#include <QString>

namespace tarnwick {

// What the user's configuration file (an INI file) sets:
//   [Aliases]  cica=<dir>  priv=<dir>
//   [Import]   archiveHost=<host name used by the heading routines>
//   [Programs] ftp=<program started for FTP fetches>  viewer=<text viewer>
struct Configuration {
    Aliases aliases;
    QString archiveHost;
    QString ftpProgram;
    QString textViewer; // empty: the desktop's default application
    QString configFile;
};

QString defaultArchiveHost();

// $XDG_CONFIG_HOME/tarnwick/tarnwick.ini (or ~/.config/...).
QString defaultConfigFile();

// Reads the configuration file. When it or a key is missing, the defaults are
// used and written to it, and the alias directories are created. On failure
// `error` says what went wrong; the defaults are still returned.
Configuration loadConfiguration(const QString &configFile, QString *error = nullptr);

} // namespace tarnwick
