// A second program fetching a listing, for the tests of two programs on one
// target: fetches URL into TARGET and prints "fetching" once its transfer
// is under way (it then holds the target's lock until the fetch ends).

#include "fetch/ListingFetch.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return std::fprintf(stderr, "usage: fetch_holder URL TARGET\n"), 2;
    bool said = false;
    tarnwick::fetch::FetchControl control;
    control.progress = [&said](qint64 received, qint64, double) {
        if (!said && received > 0) {
            said = true;
            std::printf("fetching\n");
            std::fflush(stdout);
        }
    };
    const auto r = tarnwick::fetch::ListingFetch({}, control).fetch(args[1], args[2]);
    std::printf("%s\n", qPrintable(r.error));
    return r.succeeded() ? 0 : 1;
}
