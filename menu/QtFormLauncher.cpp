#include "QtFormLauncher.h"

#include "FindResultSource.h"

#include "browser/BrowserForm.h"
#include "browser/FindForm.h"
#include "importer/ImportForm.h"
#include "catalogue/CatalogueStore.h"
#include "runtime/PlainText.h"

#include <QEventLoop>
#include <QPointer>

#include <exception>
#include <memory>

namespace tarnwick {

bool QtFormLauncher::openImport()
{
    try {
        auto form = std::make_unique<ImportForm>(rt_, config_);
        QEventLoop loop;
        QObject::connect(form.get(), &ImportForm::finished, &loop, &QEventLoop::quit);
        form->start();
        // The form hands control back through the event loop, never inside start().
        if (!form->isFinished())
            loop.exec();
        return true;
    } catch (const std::exception &e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

bool QtFormLauncher::openBrowser(const QString &title)
{
    try {
        BrowserForm form(rt_, config_);
        form.setFindIndexer(indexer_);
        form.setWindowTitle(plainWindowTitle(title));
        // A dialog: modal from the moment it shows, which is when it opens.
        // Modal to the (hidden) menu only, so that its Find window can be a
        // window of its own that the browser is raised above.
        form.setWindowModality(Qt::WindowModal);
        if (form.openBrowser())
            form.exec();
        form.close();
        return true;
    } catch (const std::exception &e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

bool QtFormLauncher::openFind()
{
    try {
        FindForm form(rt_, config_, indexer_);
        // Modal to the menu only, as the browser is: a browser opened from
        // here opens a Find window of its own beside it.
        form.setWindowModality(Qt::WindowModal);
        form.setOpener([this, &form](const FindRow &row) { openBrowserOn(row, &form); });
        form.exec();
        return true;
    } catch (const std::exception &e) {
        return failed(QString::fromLocal8Bit(e.what()));
    }
}

void QtFormLauncher::openBrowserOn(const FindRow &row, QWidget *parent)
{
    // The browser opens on the source the "View" settings name, as from View Resources.
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(config_.aliases);
    const std::optional<QString> description =
        viewSourceOf(*catalogue, config_.aliases.settingsFile(), row.sourceName);
    if (!description) {
        rt_.sound.beep();
        return;
    }
    BrowserForm browser(rt_, config_, parent);
    browser.setFindIndexer(indexer_);
    browser.setWindowTitle(plainWindowTitle(*description));
    browser.setWindowModality(Qt::WindowModal);
    if (browser.openBrowser()) {
        browser.showFile(row);
        browser.exec();
    }
    browser.close();
}

} // namespace tarnwick
