// tarnwick-copy: copies the catalogue between the table files in :cica: and
// a PostgreSQL server. CatalogueCopy does the work; this reads the arguments
// and says what happened.
#include "menu/CatalogueCopy.h"
#include "shared/Configuration.h"
#include "catalogue/ServerAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>

namespace {

// The stream takes bytes, so the text is converted to the locale's encoding; a line end is added
// here and callers leave it out.
void say(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Returns the exit status for wrong arguments, so main can write "return usage()". A copy that
// fails ends with 1 instead.
int usage()
{
    say(stderr, QStringLiteral(
                    "usage: tarnwick-copy [--cica DIR] --to-server CONNECTION\n"
                    "       tarnwick-copy [--cica DIR] --from-server CONNECTION\n"
                    "Copies SOURCE, CTGRY and FILES from the table files in :cica: (or DIR) to an empty\n"
                    "catalogue on a PostgreSQL server (or one holding only the delivered sources, as the\n"
                    "first start leaves it), or from the server to empty or missing table files.\n"
                    "CONNECTION is a libpq connection string or URI; the password comes from ~/.pgpass,\n"
                    "PGPASSWORD or a service file."));
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QStringList args = QCoreApplication::arguments().mid(1);
    QString cica, server;
    bool toServer = false, direction = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == u"-h" || arg == u"--help") {
            usage();
            return 0;
        }
        // The options from here on take a value, so a last argument standing alone is an error.
        // "--cica DIR --to-server CONNECTION" is used up in two rounds of the loop.
        if (args.isEmpty())
            return usage();
        if (arg == u"--cica" && cica.isEmpty())
            cica = args.takeFirst();
        else if ((arg == u"--to-server" || arg == u"--from-server") && !direction) {
            // Once set, a further --to-server or --from-server falls through to usage, so one run
            // copies one way.
            direction = true;
            toServer = arg == u"--to-server";
            server = args.takeFirst();
        } else
            return usage();
    }
    if (!direction)
        return usage();

    bool hadPassword = false;
    // Replaces the string before it goes to CatalogueCopy, so the copy and its messages work from
    // the one without the password.
    server = tarnwick::withoutPassword(server, &hadPassword);
    if (hadPassword)
        say(stderr, QStringLiteral("The password in the connection string is left out: it is taken only from "
                                   "~/.pgpass, PGPASSWORD or a service file."));

    const tarnwick::Configuration config = tarnwick::loadConfiguration(tarnwick::defaultConfigFile());
    // A configuration error is reported but does not end the run; the aliases that were loaded are
    // still used.
    if (!config.error.isEmpty())
        say(stderr, config.error);
    // A relative --cica is taken from the current folder, and priv still comes from the
    // configuration.
    const tarnwick::Aliases aliases = cica.isEmpty()
                                          ? config.aliases
                                          : tarnwick::Aliases(QDir(cica).absolutePath(), config.aliases.priv());

    tarnwick::CatalogueCopy copy(aliases, server);
    if (!(toServer ? copy.toServer() : copy.fromServer())) {
        say(stderr, copy.lastError());
        return 1;
    }
    const tarnwick::CatalogueCopy::Counts n = copy.copied();
    // The two places are passed in one arg call, so a folder name that contains "%5" is not taken
    // for a placeholder.
    say(stdout, QStringLiteral("Copied %1 sources, %2 categories and %3 files from %4 to %5.")
                    .arg(n.sources)
                    .arg(n.categories)
                    .arg(n.files)
                    .arg(toServer ? aliases.cica() : QStringLiteral("the server (%1)").arg(copy.serverName()),
                         toServer ? QStringLiteral("the server (%1)").arg(copy.serverName()) : aliases.cica()));
    return 0;
}
