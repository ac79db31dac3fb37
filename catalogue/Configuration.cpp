/*
 * Works out where the user's settings live and reads them, filling gaps with defaults.
 * loadConfiguration() first derives the default directories, then passes each setting through one
 * lambda that stores a missing key, and finally flushes the file and creates the alias
 * directories. Problems are collected as text and do not stop the load.
 */
#include "Configuration.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tarnwick {

namespace {
QString xdgDirectory(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    // A relative path in the variable is ignored, as the XDG base directory rules ask; it would
    // otherwise depend on the directory the program was started from.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::home().filePath(fallbackUnderHome);
}
} // namespace

QString defaultArchiveHost()
{
    return QStringLiteral("ftp.cica.indiana.edu");
}

QString defaultConfigFile()
{
    return QDir(xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config")))
        .filePath(QStringLiteral("tarnwick/tarnwick.ini"));
}

Configuration loadConfiguration(const QString &configFile, QString *error)
{
    const QString dataHome = xdgDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString configDir = QFileInfo(configFile).absolutePath();
    const QString defaultCica = QDir(dataHome).filePath(QStringLiteral("tarnwick/cica"));
    const QString defaultPriv = QDir(configDir).filePath(QStringLiteral("priv"));

    QSettings ini(configFile, QSettings::IniFormat);
    auto value = [&ini](const QString &key, const QString &fallback) {
        // Tests for the key, not for an empty value, so a setting the user left blank on purpose
        // stays blank.
        if (!ini.contains(key))
            ini.setValue(key, fallback);
        return ini.value(key).toString();
    };

    Configuration config;
    config.configFile = configFile;
    const QString cica = value(QStringLiteral("Aliases/cica"), defaultCica);
    const QString priv = value(QStringLiteral("Aliases/priv"), defaultPriv);
    config.aliases = Aliases(QDir::cleanPath(cica), QDir::cleanPath(priv));
    config.archiveHost = value(QStringLiteral("Import/archiveHost"), defaultArchiveHost());
    config.ftpProgram = value(QStringLiteral("Programs/ftp"), QStringLiteral("ws_ftp"));
    config.textViewer = value(QStringLiteral("Programs/viewer"), QString());
    // QSettings writes lazily; without this, status() below could not yet report a file that
    // cannot be written.
    ini.sync();

    QStringList problems;
    if (ini.status() != QSettings::NoError)
        problems << QStringLiteral("The configuration file %1 could not be written.").arg(configFile);
    for (const QString &dir : {config.aliases.cica(), config.aliases.priv()}) {
        // mkpath() also returns true for a directory that exists already.
        if (!QDir().mkpath(dir))
            problems << QStringLiteral("The directory %1 does not exist and could not be created.")
                            .arg(dir);
    }
    if (error)
        *error = problems.join(QLatin1Char('\n'));
    return config;
}

} // namespace tarnwick
