// Shows the browser on the delivered sample catalogue and saves a picture of
// its window, for looking at it:
//
//   Xvfb :11 & DISPLAY=:11 browser_sample docs/browser.png [server]
//
// With a libpq connection string the catalogue is copied to that server (an
// empty database) and the browser reads it from there.
//
// The delivered CICA index is imported, then the archive's later listing
// delivered beside it, as a user's second import would: the files that
// listing adds stay new and show in blue.

#include "browser/BrowserForm.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "menu/CatalogueCopy.h"
#include "catalogue/files/TableFilesWriter.h"
#include "catalogue/Delivery.h"
#include "importer/IndexImport.h"
#include "runtime/QtRuntime.h"
#include "shared/Settings.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>

using namespace tarnwick;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: browser_sample <picture.png> [server]\n");
        return 2;
    }
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("cica"));
    QDir(dir.path()).mkpath(QStringLiteral("priv"));
    Configuration config;
    config.aliases = Aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
    if (const Outcome delivered = deliverCatalogue(config.aliases); !delivered) {
        std::fprintf(stderr, "%s\n", qPrintable(delivered.error));
        return 1;
    }
    const QString source = QStringLiteral("CICA/Windows");
    {
        TableFilesCatalogue cat(config.aliases);
        cat.open(Table::Category);
        cat.open(Table::Files);
        for (const char *listing : {"cicaindx.txt", "cicaindx-jan96.txt"}) {
            TableFilesWriter writer(cat);
            IndexImport import(writer, source, QStringLiteral("1"), defaultArchiveHost());
            if (!import.open(cat.aliases().filePath(QStringLiteral(":cica:"), QString::fromLatin1(listing))))
                return 1;
            import.run(1000);
            import.finish();
        }
    }

    if (argc > 2) {
        const QString server = QString::fromLocal8Bit(argv[2]);
        CatalogueCopy copy(config.aliases, server);
        if (!copy.toServer()) {
            std::fprintf(stderr, "%s\n", qPrintable(copy.lastError()));
            return 1;
        }
        config.aliases.setCatalogueServer(server);
    }
    const QString description = QStringLiteral("CICA Windows Internet Site");
    writeViewINI(config.aliases.settingsFile(), QStringLiteral("View"), source, description);
    QtRuntime qt;
    Runtime runtime = qt.runtime();
    BrowserForm form(runtime, config);
    if (!form.openBrowser())
        return 1;
    form.setWindowTitle(description);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    auto *button = form.findChild<QToolButton *>(QStringLiteral("previousNew"));
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    QTest::qWait(300);
    const QPixmap picture = form.screen()->grabWindow(form.winId());
    if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("saved %s (%dx%d)\n", argv[1], picture.width(), picture.height());
    return 0;
}
