#pragma once

#include "catalogue/Aliases.h"

#include <QString>

namespace tarnwick {

// What the user's configuration file (an INI file) sets:
//   [Aliases]  cica=<dir>  priv=<dir>
//   [Import]   archiveHost=<host name used by the heading routines>
//   [Programs] ftp=<program started for FTP fetches>  viewer=<text viewer>
//   [Catalogue] server=<libpq connection string or URI>: SOURCE, CTGRY and
//              FILES on that PostgreSQL server (see Aliases::catalogueServer());
//              empty or missing: the table files in :cica:. Never a password.
struct Configuration {
    Aliases aliases;
    QString archiveHost;
    QString ftpProgram;
    QString textViewer; // empty: the desktop's default application
    QString configFile;
    // What loadConfiguration() could not read, write or create, naming the
    // file or key; "" when nothing went wrong.
    QString error;
};

QString defaultArchiveHost();

// $XDG_CONFIG_HOME/tarnwick/tarnwick.ini (or ~/.config/...).
QString defaultConfigFile();

// Reads the configuration file (see IniText: values as written, names in any
// letter case), without the blanks around each value and with a leading "~"
// as the home folder. A missing file or key gets its default, added to the
// file without touching its other lines; the alias directories are created.
// A relative or empty alias is not used: its default is. On failure the
// configuration's `error` says what went wrong; defaults stand in for what
// could not be read.
Configuration loadConfiguration(const QString &configFile);

} // namespace tarnwick
