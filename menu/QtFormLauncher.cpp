#include "QtFormLauncher.h"

#include "browser/BrowserForm.h"
#include "importer/ImportForm.h"
#include "runtime/PlainText.h"

#include <QEventLoop>
#include <QPointer>

#include <exception>
#include <memory>

namespace tarnwick {

bool QtFormLauncher::openImport(QString *error)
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
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

bool QtFormLauncher::openBrowser(const QString &title, QString *error)
{
    try {
        BrowserForm form(rt_, config_);
        form.setWindowTitle(plainWindowTitle(title));
        // A dialog: modal from the moment it shows, which is when it opens.
        form.setWindowModality(Qt::ApplicationModal);
        if (form.openBrowser())
            form.exec();
        form.close();
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

} // namespace tarnwick
