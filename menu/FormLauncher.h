#pragma once

#include <QString>

#include <utility>

namespace tarnwick {

// Opens the forms that the menu hands control to, and waits until each is done.
class FormLauncher {
public:
    virtual ~FormLauncher() = default;
    // Opens the import form; returns once it has handed control back. False,
    // with lastError() saying why, when the form could not be opened at all.
    virtual bool openImport() = 0;
    // Opens the browser as a dialog titled `title`, waits until it hands
    // control back and closes it. False, with lastError(), when it could not be opened.
    virtual bool openBrowser(const QString &title) = 0;
    // Opens Find in Catalogue and waits until it is closed. False, with
    // lastError(), when it could not be opened (or this launcher has none).
    virtual bool openFind() { return failed(QStringLiteral("Find in Catalogue is not available.")); }

    // Why the last form that could not be opened could not.
    QString lastError() const { return lastError_; }

protected:
    // False, with `why` as lastError().
    bool failed(QString why)
    {
        lastError_ = std::move(why);
        return false;
    }

private:
    QString lastError_;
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
