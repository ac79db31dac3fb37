// The Find in Catalogue benchmark: imports generated listings of N files in
// S sources through the import's own classes, lets the index catch up after
// each round of imports, and times the searches the window makes. Run by
// hand (bench/README.md), never by ctest.

#include "FindCatalogue.h"
#include "FindCorpus.h"
#include "FindTimings.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "shared/Configuration.h"
#include "catalogue/files/FindIndexSync.h"
#include "catalogue/FindSearch.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/CatalogueWriter.h"
#include "importer/ImportSession.h"
#include "importer/IndexFileReader.h"
#include "importer/IndexParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace tarnwick;
using tarnwick::bench::Done;
using tarnwick::bench::done;
using tarnwick::bench::failure;
using tarnwick::bench::FindCorpus;

namespace {

// Free pages are taken off the page count, so space that deletes left behind does not count. With
// 1000 pages of 4096 bytes, 100 of them free, the result is 900 * 4096 = 3686400. It is -1 when
// the file cannot be opened or the query gives no row.
qint64 usedBytes(const QString &file)
{
    Database db;
    if (!db.open(file, SQLITE_OPEN_READONLY))
        return -1;
    Statement pages = db.prepare("SELECT (SELECT page_count FROM pragma_page_count) - "
                                 "(SELECT freelist_count FROM pragma_freelist_count),"
                                 " (SELECT page_size FROM pragma_page_size)");
    return pages.step() == SQLITE_ROW ? pages.integer(0) * pages.integer(1) : -1;
}

// The index's pages in use by kind of table: the words (w), the names'
// trigrams (t), the keys (d), the new files (n) and the rest.
void printIndexParts(const QString &file)
{
    Database db;
    if (!db.open(file, SQLITE_OPEN_READONLY))
        return;
    // The GLOB wants one of the four letters and then a digit, so w0 and w12 both fall under w.
    // Any other name falls under the empty string, which sorts first.
    Statement kinds = db.prepare("SELECT CASE WHEN name GLOB '[wtdn][0-9]*' THEN substr(name, 1, 1) ELSE '' END AS k,"
                                 " sum(pgsize) FROM dbstat GROUP BY k ORDER BY k");
    // dbstat is an optional part of SQLite. Where it is not built in, the statement cannot be
    // prepared and the breakdown is left out, with no effect on the rest of the run.
    if (!kinds.valid())
        return;
    const std::map<QString, const char *> labels{{"w", "words"}, {"t", "names"}, {"d", "keys"}, {"n", "new ids"}};
    std::printf("index by table:");
    while (kinds.step() == SQLITE_ROW) {
        // The empty kind has no entry in the map, so it is the one printed as other.
        const auto label = labels.find(kinds.text(0));
        std::printf(" %s %.1f MB", label == labels.end() ? "other" : label->second, kinds.integer(1) / 1e6);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qint64 files = 10'000'000;
    int sources = 20;
    QString workdir = QDir::tempPath();
    const QStringList args = app.arguments();
    // Options are read as pairs of name and value. A last name without a value is ignored, and an
    // unknown name is skipped together with its value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--files"))
            files = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--sources"))
            sources = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--workdir"))
            workdir = args[i + 1];
    }
    QTemporaryDir dir(workdir + QStringLiteral("/find-bench-XXXXXX"));
    // Setting FIND_BENCH_KEEP, even to an empty value, leaves the directory with the catalogue and
    // its index on disk after the run.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("FIND_BENCH_KEEP"));
    const Aliases aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    // The division drops the remainder, so the line below prints the product instead of the number
    // asked for: 10 files in 3 sources become 3 each, 9 in all.
    const qint64 perSource = files / sources;
    std::printf("%lld files in %d sources (%lld each), in %s\n", perSource * sources, sources, perSource,
                qPrintable(dir.path()));
    if (const auto built = bench::buildFindCatalogue(aliases, dir.path(), sources, perSource); !built)
        return std::fprintf(stderr, "%s\n", qPrintable(built.error)), 1;
    // Both sizes count pages in use, so the ratio compares contents: an index of 300 MB beside a
    // table of 1000 MB gives 0.300.
    const qint64 tableBytes = usedBytes(TableFilesCatalogue(aliases).path(Table::Files));
    const qint64 indexBytes = usedBytes(FindIndex::path(aliases));
    std::printf("FILES.DB %.1f MB, index %.1f MB, ratio %.3f\n", tableBytes / 1e6, indexBytes / 1e6,
                double(indexBytes) / double(tableBytes));
    printIndexParts(FindIndex::path(aliases));

    if (!bench::printSearchTimings(aliases))
        return 1;
    std::fflush(stdout);
    return 0;
}
