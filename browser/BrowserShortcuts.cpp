/*
 * Binds five key combinations to the callbacks passed in. The window is parent of the shortcuts
 * and context of their connections, so both end with it. Each callback has to be set, since
 * calling an empty std::function throws std::bad_function_call.
 */
#include "BrowserShortcuts.h"

#include <QShortcut>
#include <QWidget>

namespace tarnwick {

QKeySequence downloadKeys()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
}

void addBrowserShortcuts(QWidget *window, BrowserShortcuts commands)
{
    auto *locateNext = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), window);
    locateNext->setObjectName(QStringLiteral("locateNext"));
    QObject::connect(locateNext, &QShortcut::activated, window, commands.locateNext);
    // The first pass makes Ctrl+R call report(false), the second makes Ctrl+Shift+R call
    // report(true). The flag is captured by value because the loop is over long before a key is
    // pressed.
    for (const bool allFiles : {false, true}) {
        auto *keys = new QShortcut(allFiles ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)
                                            : QKeySequence(Qt::CTRL | Qt::Key_R),
                                   window);
        QObject::connect(keys, &QShortcut::activated, window, [report = commands.report, allFiles] {
            report(allFiles);
        });
    }
    auto *findKeys = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), window);
    findKeys->setObjectName(QStringLiteral("findInCatalogueKeys"));
    QObject::connect(findKeys, &QShortcut::activated, window, commands.findInCatalogue);
    auto *download = new QShortcut(downloadKeys(), window);
    download->setObjectName(QStringLiteral("downloadKeys"));
    QObject::connect(download, &QShortcut::activated, window, commands.download);
}

} // namespace tarnwick
