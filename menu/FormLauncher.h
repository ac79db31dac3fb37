#pragma once

#include <QString>

namespace tarnwick {

// Opens the forms that the menu hands control to, and waits until each is done.
class FormLauncher {
public:
    virtual ~FormLauncher() = default;
    // Opens the import form; returns once it has handed control back. False,
    // with `error` saying why, when the form could not be opened at all.
    virtual bool openImport(QString *error) = 0;
    // Opens the browser as a dialog titled `title`, waits until it hands
    // control back and closes it. False, with `error`, when it could not be opened.
    virtual bool openBrowser(const QString &title, QString *error) = 0;
    // Opens Find in Catalogue and waits until it is closed. False, with
    // `error`, when it could not be opened (or this launcher has none).
    virtual bool openFind(QString *error)
    {
        if (error)
            *error = QStringLiteral("Find in Catalogue is not available.");
        return false;
    }
};

// The menu's own window, as the commands see it.
class MenuWindow {
public:
    virtual ~MenuWindow() = default;
    virtual void hideWindow() = 0;
    virtual void showWindow() = 0;
    virtual void closeWindow() = 0;
};

} // namespace tarnwick
