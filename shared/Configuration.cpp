/*
 * Turns the INI file and the XDG variables into a Configuration that can be used even when
 * something fails. loadConfiguration() reads the text once, looks up keys through small lambdas
 * that put missing defaults into that same text, writes it back only if something was added, and
 * then makes the alias folders. A step that fails adds a sentence to a list of problems, and the
 * work goes on.
 */
#include "shared/Configuration.h"

#include "shared/IniFile.h"
#include "catalogue/ServerAddress.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick {

namespace {
// An unset, empty or relative variable is passed over for the folder under home; a relative one
// would depend on where the program was started.
QString xdgDirectory(const char *variable, const QString &fallbackUnderHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return value;
    return QDir::home().filePath(fallbackUnderHome);
}

// A leading "~" or "~/" is the home folder; "~user" is not expanded.
QString expandHome(const QString &value)
{
    if (value == QLatin1String("~"))
        return QDir::homePath();
    // mid(1) drops only the tilde: "~/cat" becomes the home folder plus "/cat".
    if (value.startsWith(QLatin1String("~/")))
        return QDir::homePath() + value.mid(1);
    return value;
}

const QString aliasesSection = QStringLiteral("Aliases");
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

Configuration loadConfiguration(const QString &configFile)
{
    const QString dataHome = xdgDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
    const QString configDir = QFileInfo(configFile).absolutePath();
    const QString defaultCica = QDir(dataHome).filePath(QStringLiteral("tarnwick/cica"));
    const QString defaultPriv = QDir(configDir).filePath(QStringLiteral("priv"));

    QStringList problems;
    // Read as written: no value is unquoted, split at commas or cut at ";".
    IniRead read = readIniFile(configFile);
    std::optional<IniText> &ini = read.text;
    const bool readable = ini.has_value();
    if (!readable) {
        problems << QStringLiteral("The configuration file cannot be read, so the defaults are used.\n")
                + read.error;
        // An empty text lets the lookups below run as usual and yield defaults; readable stays
        // false, so it is never written over the file.
        ini.emplace();
    }
    bool added = false;
    // The stored value without the blanks around it; a missing key gets its
    // default added to the file, other lines untouched.
    const auto stored = [&](const QString &section, const QString &key,
                            const QString &fallback) -> std::optional<QString> {
        if (const std::optional<QString> text = ini->value(section, key))
            return text->trimmed();
        // setValue() stands before the || so that it runs for every missing key, even once added
        // is true.
        added = ini->setValue(section, key, fallback) || added;
        return std::nullopt;
    };
    const auto setting = [&](const char *section, const char *key, const QString &fallback) {
        // Only a missing key takes the fallback here; a key present with nothing after "=" gives
        // an empty string, unlike in alias().
        return stored(QLatin1String(section), QLatin1String(key), fallback).value_or(fallback);
    };
    const auto alias = [&](const QString &key, const QString &fallback) {
        const std::optional<QString> text = stored(aliasesSection, key, fallback);
        if (!text || text->isEmpty())
            return fallback;
        // A relative folder would give each start folder a catalogue of its own.
        const QString folder = expandHome(*text);
        if (!QDir::isAbsolutePath(folder)) {
            problems << QStringLiteral("The alias [%1] %2=%3 in %4 is not an absolute path, "
                                       "so %5 is used instead.")
                            .arg(aliasesSection, key, *text, configFile, fallback);
            return fallback;
        }
        return QDir::cleanPath(folder);
    };

    Configuration config;
    config.configFile = configFile;
    const QString cica = alias(QStringLiteral("cica"), defaultCica);
    const QString priv = alias(QStringLiteral("priv"), defaultPriv);
    config.aliases = Aliases(cica, priv);
    // Optional, and not added when missing: most catalogues are table files.
    if (const std::optional<QString> server = ini->value(QStringLiteral("Catalogue"), QStringLiteral("server"))) {
        bool hadPassword = false;
        config.aliases.setCatalogueServer(withoutPassword(server->trimmed(), &hadPassword));
        // The message names the file but leaves out the value, as that is where the password
        // stands.
        if (hadPassword)
            problems << QStringLiteral("The setting [Catalogue] server in %1 holds a password, which is not "
                                       "used: passwords belong in ~/.pgpass (or PGPASSWORD, or a service file).")
                            .arg(configFile);
    }
    // Missing keys are added in the order of these calls, so a new file lists Aliases, Import and
    // Programs in turn.
    config.archiveHost = setting("Import", "archiveHost", defaultArchiveHost());
    config.ftpProgram = expandHome(setting("Programs", "ftp", QStringLiteral("ws_ftp")));
    config.textViewer = expandHome(setting("Programs", "viewer", QString()));

    if (readable && added) {
        // writeIniFile() never creates a folder, so mkpath() goes first; if that fails, the empty
        // error leaves the message at one line.
        const Outcome written = QDir().mkpath(configDir) ? writeIniFile(configFile, *ini) : Outcome::failure({});
        if (!written)
            problems << QStringLiteral("The configuration file %1 could not be written.").arg(configFile)
                    + (written.error.isEmpty() ? QString() : QLatin1Char('\n') + written.error);
    }
    for (const QString &dir : {config.aliases.cica(), config.aliases.priv()}) {
        if (!QDir().mkpath(dir))
            problems << QStringLiteral("The directory %1 does not exist and could not be created.")
                            .arg(dir);
    }
    config.error = problems.join(QLatin1Char('\n'));
    return config;
}

} // namespace tarnwick
