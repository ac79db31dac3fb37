// Shows Find in Catalogue on the delivered sample catalogue and saves a
// picture of its window, for looking at it:
//
//   Xvfb :29 & DISPLAY=:29 find_sample docs/find.png
//
// Both delivered index files are imported as a first import would, then
// two files in three are found again, as a second import would find them;
// the rest stay new and show in blue.

#include "browser/FindForm.h"

#include "catalogue/files/CategoryTable.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/TableFilesWriter.h"
#include "catalogue/FindIndexer.h"
#include "importer/ImportSession.h"
#include "importer/IndexFileReader.h"
#include "importer/IndexParser.h"
#include "runtime/QtRuntime.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace tarnwick;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: find_sample <picture.png>\n");
        return 2;
    }
    // Declared before the indexer and the form, so it is destroyed after them and the files go
    // only when neither uses them any more.
    QTemporaryDir dir;
    Configuration config;
    config.aliases = Aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    // The private directory has to be there first. When it cannot be made, the delivery is not
    // tried and the outcome carries an error in its place.
    const Outcome delivered = QDir().mkpath(config.aliases.priv()) ? deliverCatalogue(config.aliases)
                                                                   : Outcome::failure(config.aliases.priv() + QStringLiteral(": cannot be created"));
    if (!delivered) {
        std::fprintf(stderr, "%s\n", qPrintable(delivered.error));
        return 1;
    }
    // Each listing has its own source name and its own routine number, which tells the parser how
    // to read that file.
    const struct {
        const char *source, *file, *routine;
    } listings[] = {{"CICA/Windows", "cicaindx.txt", "1"}, {"SimTel/Win3", "simtelix.txt", "2"}};
    for (const auto &listing : listings) {
        TableFilesCatalogue cat(config.aliases);
        cat.open(Table::Category);
        cat.open(Table::Files);
        IndexFileReader reader;
        if (!reader.open(cat.aliases().filePath(QStringLiteral(":cica:"), QString::fromLatin1(listing.file))))
            return 1;
        const QString source = QString::fromLatin1(listing.source);
        TableFilesWriter writer(cat);
        IndexParser parser(writer, source, QString::fromLatin1(listing.routine), defaultArchiveHost());
        {
            ImportSession session(writer, parser);
            QString line;
            while (!reader.atEnd() && reader.readLine(line))
                session.handleLine(line);
            // The session is finished and its block left before the rows are read back below, so
            // the marking sees the whole listing.
            session.finish();
        }
        FileTable files(cat);
        // The count runs on through all categories of a source. Rows 0, 2, 3, 5 and 6 are marked
        // and rows 1 and 4 are left alone, so of 7 rows 2 stay new.
        int n = 0;
        for (const CategoryRecord &category :
             CategoryTable(cat).ofSource(source).value_or(std::vector<CategoryRecord>{}))
            for (const FileRecord &row : files.ofCategory(source, category.pathName).value_or(std::vector<FileRecord>{}))
                if (n++ % 3 != 1)
                    files.markOrAdd(row);
    }
    FindIndexer indexer(config.aliases);
    indexer.start();
    // The search below needs the index of both listings, so the window is not opened until the
    // indexer is idle. If that takes too long the program ends with 1 and saves no picture.
    if (!indexer.waitIdle(60000))
        return 1;

    // Made before the form, which uses it, and so destroyed after it.
    QtRuntime qt;
    Runtime runtime = qt.runtime();
    FindForm form(runtime, config, &indexer);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    // The field is found by its object name, so a new name in the form has to be followed here.
    auto *text = form.findChild<QLineEdit *>(QStringLiteral("findText"));
    text->setText(QStringLiteral("zip"));
    form.runSearch();
    // This keeps the event loop running, so that results and repaints can reach the window before
    // it is grabbed.
    QTest::qWait(300);
    // The pixels come from the screen, so the picture shows the window as displayed, along with
    // anything lying over it.
    const QPixmap picture = form.screen()->grabWindow(form.winId());
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("saved %s (%dx%d)\n", argv[1], picture.width(), picture.height());
    return 0;
}
