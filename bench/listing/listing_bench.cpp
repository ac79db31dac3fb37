// Listing benchmark: times the imports of today's listing formats against
// the sqlite3 tool's .import of the same rows, each run in a process of its
// own. Run by hand (see bench/README.md), never by ctest.
#include "BenchRuns.h"
#include "ImportRuns.h"
#include "ImportSets.h"
#include "KeyOrder.h"
#include "ListingGenerator.h"
#include "ParseAlone.h"
#include "ReaderBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace tarnwick;
using namespace tarnwick::bench;

namespace {

// Passed to the generator, the imports and the parsing alone alike, so the CSV's rows and the
// imported ones are made under the same source name.
const QString sourceName = QStringLiteral("Living/Archive");

// Returns the exit status, so a caller can end with "return fail(...)". In a child, the parent
// sees the 1 as a failure; for the generator it also quotes what was written to standard error.
int fail(const QString &text)
{
    std::fprintf(stderr, "listing_bench: %s\n", qPrintable(text));
    return 1;
}

// Status 2 sets a wrong command line apart from a run that failed, which gives 1.
int usage()
{
    std::fprintf(stderr,
                 "usage: listing_bench [--formats F[,F...]] [--files N] [--dirs D] [--runs R]\n"
                 "                     [--workdir DIR] [--sqlite3 PATH] [--gzip]\n"
                 "       listing_bench --real-size [--runs R] [--workdir DIR] [--sqlite3 PATH] [--gzip]\n"
                 "       listing_bench --generate FORMAT N D LISTING CSV\n"
                 "       listing_bench --measure FORMAT LISTING CSV N WORKDIR SQLITE3 [LISTING.gz [gzip-first]]\n"
                 "       listing_bench --parse FORMAT LISTING\n");
    return 2;
}

// One run: the .import, then three imports into a new catalogue, each from
// the opening of the tables to their closing, and three of the gzip copy
// into another when there is one.
int measure(const QString &format, const QString &listing, const QString &csv, qint64 files,
            const QString &workdir, const QString &sqlite3, const QString &gzipPath, bool gzipFirst)
{
    // A folder of this run's own, deleted with its databases on return, so no run finds tables
    // left by the one before.
    QTemporaryDir temp(workdir + QStringLiteral("/run-XXXXXX"));
    if (!temp.isValid())
        return fail(QStringLiteral("cannot make a work folder in %1").arg(workdir));
    // The .import has to come first: the imports below are given its times, and the parsing's
    // ratio divides by its byKey.
    const auto reference = sqliteImports(sqlite3, temp.filePath("import.db"), csv, files);
    if (!reference)
        return fail(reference.error);
    if (const auto imported = importSets({sourceName, format, QString()}, listing, gzipPath, gzipFirst, temp.path(),
                                         files, *reference);
        !imported)
        return fail(imported.error);
    // The imports' peak, before the parsing alone below adds its own.
    const double peak = peakMegabytes();
    // Each figure goes out twice: as text for a reader, and through printFigure under the short
    // name that printSummary later looks up. The two names must stay the same.
    std::printf("peak memory %.1f MB\n", peak);
    printFigure(QStringLiteral("peak_mb"), peak);
    // The reading's and the routine's share, without the catalogue's.
    const auto parsed = parseSeconds(listing, sourceName, format);
    if (!parsed)
        return fail(parsed.error);
    // A routine that skipped lines would look fast for doing less work, so a wrong number of rows
    // fails the run before its time is printed.
    if (parsed->files != files)
        return fail(QStringLiteral("parsing alone made %1 rows, expected %2").arg(parsed->files).arg(files));
    // The ratio is to the .import of rows in key order: 0.5 s of parsing against 2.0 s prints as
    // 0.25.
    std::printf("%-28s %8.2f s  %5.2f x .import by key\n", "reading and parsing alone", parsed->seconds,
                parsed->seconds / reference->byKey);
    printFigure(QStringLiteral("parse_s"), parsed->seconds);
    printFigure(QStringLiteral("parse_ratio"), parsed->seconds / reference->byKey);
    return 0;
}

// One job of the benchmark; its three values are handed to the --generate child as they stand.
struct Shape {
    QString format;
    qint64 files;
    int dirs;
};

// Called after each shape's runs, and again for all of them at the end when there was more than
// one.
void printSummary(const Shape &shape, qint64 lines, const Figures &f)
{
    // A files.bbs listing has a single directory whatever was asked for, so the heading says 1 and
    // not shape.dirs.
    std::printf("\n%s: %lld files in %lld lines (%d directories): min / median / max\n", qPrintable(shape.format),
                shape.files, lines, shape.format == u"files.bbs" ? 1 : shape.dirs);
    printSummaryLine(f, QStringLiteral("import_s"), QStringLiteral("sqlite3 .import, rows in key order"),
                     QStringLiteral("s"), 2);
    printSummaryLine(f, QStringLiteral("import_unsorted_s"), QStringLiteral("sqlite3 .import, rows in listing order"),
                     QStringLiteral("s"), 2);
    // The figures' names are put together from these words: "first" gives first_ratio,
    // first_unsorted_ratio and first_s. The first two divide the same import by the two different
    // .import times.
    for (const char *name : {"first", "second", "third"}) {
        printSummaryLine(f, QLatin1String(name) + QStringLiteral("_ratio"),
                         QLatin1String(name) + QStringLiteral(" import, x .import by key"), QString(), 2);
        printSummaryLine(f, QLatin1String(name) + QStringLiteral("_unsorted_ratio"),
                         QLatin1String(name) + QStringLiteral(" import, x .import unsorted"), QString(), 2);
        printSummaryLine(f, QLatin1String(name) + QStringLiteral("_s"), QLatin1String(name) + QStringLiteral(" import"),
                         QStringLiteral("s"), 2);
    }
    printSummaryLine(f, QStringLiteral("parse_ratio"), QStringLiteral("reading and parsing alone, x .import"),
                     QString(), 2);
    printSummaryLine(f, QStringLiteral("parse_s"), QStringLiteral("reading and parsing alone"), QStringLiteral("s"), 2);
    printGzipSummary(f);
    printSummaryLine(f, QStringLiteral("peak_mb"), QStringLiteral("peak memory of a run"), QStringLiteral("MB"), 1);
}

} // namespace

// The program is both parent and child. With --generate, --parse or --measure it does that one job
// and returns; otherwise it reads options, then for each shape starts itself to generate the
// listing and has the measuring runs made on it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Drops the program's name, so args[0] is the mode and the indexes below follow the order in
    // the usage text.
    const QStringList args = app.arguments().mid(1);
    // The mode and its five values. With another count this falls through to the option loop,
    // which doesn't know --generate and prints the usage.
    if (args.value(0) == u"--generate" && args.size() == 6) {
        const auto lines = writeListing(args[1], args[4], args[5], sourceName, args[2].toLongLong(), args[3].toInt());
        if (!lines)
            return fail(lines.error);
        // Sorted here, while generating, so that the sorting is in no measured time.
        if (const auto sorted = writeInKeyOrder(args[5], keyOrderPath(args[5])); !sorted)
            return fail(sorted.error);
        // The parent reads the count as the second word of this line, so its wording and order
        // matter, and nothing may be printed before it.
        std::printf("generated %lld lines\n", *lines);
        return 0;
    }
    if (args.value(0) == u"--parse" && args.size() == 3) {
        const auto parsed = parseSeconds(args[2], sourceName, args[1]);
        if (!parsed)
            return fail(parsed.error);
        std::printf("reading and parsing alone: %.3f s, %lld files\n", parsed->seconds, parsed->files);
        return 0;
    }
    // Seven words are required; the gzip copy and "gzip-first" may follow. value() gives an empty
    // string for an absent one, which stands for no gzip copy and for the plain listing first.
    if (args.value(0) == u"--measure" && args.size() >= 7 && args.size() <= 9)
        return measure(args[1], args[2], args[3], args[4].toLongLong(), args[5], args[6], args.value(7),
                       args.value(8) == u"gzip-first");

    QStringList formats = listingFormats;
    qint64 files = 1000000;
    int dirs = 5000;
    int runs = 3;
    bool realSize = false;
    bool gzip = false;
    QString workdir = QDir::tempPath();
    QString sqlite3 = QStringLiteral("sqlite3");
    for (int i = 0; i < args.size(); ++i) {
        // Read ahead for the options that take a value; value() keeps this within range at the
        // last argument.
        const QString value = args.value(i + 1);
        if (args[i] == u"--real-size") {
            realSize = true;
            continue;
        }
        if (args[i] == u"--gzip") {
            gzip = true;
            continue;
        }
        if (args[i] == u"--formats")
            formats = value.split(u',');
        else if (args[i] == u"--files")
            files = value.toLongLong();
        else if (args[i] == u"--dirs")
            dirs = value.toInt();
        else if (args[i] == u"--runs")
            runs = value.toInt();
        else if (args[i] == u"--workdir")
            workdir = value;
        else if (args[i] == u"--sqlite3")
            sqlite3 = value;
        else
            return usage();
        // Steps over the value just used. The two switches without a value continue before they
        // get here, so the word after them is read as an option.
        ++i;
    }
    std::vector<Shape> shapes;
    // The real sizes take the place of --formats, --files and --dirs. For cpan, 216,000
    // distributions and a second package for a quarter of them, 54,000, make the 270,000 lines.
    if (realSize) {
        // CPAN's list of about 270,000 package lines (one distribution in
        // four provides two packages) from some 14,000 authors; Aminet's
        // INDEX of 84,000 lines (three of them the header) in 200 directories.
        shapes = {{QStringLiteral("cpan"), 216000, 14000}, {QStringLiteral("aminet"), 83997, 200}};
    } else {
        for (const QString &format : formats)
            shapes.push_back({format, files, dirs});
    }
    std::vector<std::tuple<Shape, qint64, Figures>> results;
    for (const Shape &shape : shapes) {
        // Deleted at the end of each turn, so the disk holds one shape's listing and rows at a
        // time.
        QTemporaryDir temp(workdir + QStringLiteral("/tarnwick-listing-XXXXXX"));
        if (!temp.isValid())
            return fail(QStringLiteral("cannot make a work folder in %1").arg(workdir));
        const QString listing = temp.filePath("listing");
        const QString csv = temp.filePath("rows.csv");
        std::printf("\n== %s: %lld files, in %s\n", qPrintable(shape.format), shape.files, qPrintable(temp.path()));
        std::fflush(stdout);
        // In a child, so that no run's peak memory holds the generator's buffers.
        QProcess generator;
        generator.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--generate"), shape.format, QString::number(shape.files),
                         QString::number(shape.dirs), listing, csv});
        // -1 waits without a limit, as a big listing can take longer than the default 30 seconds.
        // A child that never started also ends up here.
        if (!generator.waitForFinished(-1) || generator.exitStatus() != QProcess::NormalExit
            || generator.exitCode() != 0)
            return fail(QStringLiteral("generating the listing failed: %1")
                            .arg(QString::fromLocal8Bit(generator.readAllStandardError())));
        // "generated 84000 lines" splits at the spaces into three words, and value(1) is the
        // 84000.
        const qint64 lines = generator.readAllStandardOutput().trimmed().split(' ').value(1).toLongLong();
        QStringList measureArguments{QStringLiteral("--measure"), shape.format, listing, csv,
                                     QString::number(shape.files), temp.path(), sqlite3};
        // The copy is made once, before the runs, so compressing is in no figure. Its path goes
        // last, where --measure looks for it.
        if (gzip) {
            const QString gzipPath = listing + QStringLiteral(".gz");
            if (const auto copied = gzipCopy(listing, gzipPath); !copied)
                return fail(copied.error);
            std::printf("listing: %.1f MB, listing.gz: %.1f MB\n", QFileInfo(listing).size() / 1048576.0,
                        QFileInfo(gzipPath).size() / 1048576.0);
            measureArguments << gzipPath;
        }
        const auto figures = runMeasures(measureArguments, runs, gzip);
        if (!figures)
            return fail(figures.error);
        printSummary(shape, lines, *figures);
        results.emplace_back(shape, lines, *figures);
    }
    // With one shape, the summary would only repeat what was printed just above.
    if (results.size() > 1) {
        std::printf("\n== summary\n");
        for (const auto &[shape, lines, figures] : results)
            printSummary(shape, lines, figures);
    }
    return 0;
}
