/*
 * Starts the program: loads the configuration, delivers the catalogue, then builds the services,
 * the indexer, the form launcher and the menu. They live on main's stack and are destroyed in
 * reverse order, so the indexer outlives the menu and launcher that hold a pointer to it.
 */
#include "MenuForm.h"
#include "QtFormLauncher.h"

#include "shared/Configuration.h"
#include "catalogue/Delivery.h"
#include "catalogue/FindIndexer.h"
#include "runtime/QtRuntime.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick"));
    // The menu hides while another form runs; only its close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    const tarnwick::Configuration config = tarnwick::loadConfiguration(tarnwick::defaultConfigFile());
    const tarnwick::Outcome delivery = tarnwick::deliverCatalogue(config.aliases);
    // Neither error ends the start; they are joined, one to a line, and passed to openMenu.
    QStringList problems;
    for (const QString &problem : {config.error, delivery.error}) {
        if (!problem.isEmpty())
            problems << problem;
    }

    tarnwick::QtRuntime services;
    tarnwick::Runtime runtime = services.runtime();
    // Keeps Find in Catalogue's index current on a thread of its own.
    tarnwick::FindIndexer indexer(config.aliases);
    indexer.start();
    tarnwick::QtFormLauncher forms(runtime, config);
    forms.setFindIndexer(&indexer);
    tarnwick::MenuForm menu(runtime, config, forms);
    menu.setFindIndexer(&indexer);
    // Queued, so quit runs from the event loop after the code that emitted closed has returned.
    QObject::connect(&menu, &tarnwick::MenuForm::closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    menu.show();
    menu.openMenu(problems.join(QLatin1Char('\n')));
    return app.exec();
}
