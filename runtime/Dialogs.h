#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tarnwick {

// Message boxes: every box a form shows goes through here.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An error, one OK button.
    virtual void stop(const QString &title, const QString &text) = 0;
    // A notice or result, one OK button.
    virtual void information(const QString &title, const QString &text) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool question(const QString &title, const QString &text) = 0;

    // Where to save a file: the desktop's file chooser, opened on `suggested`
    // (a full path). "" when the user cancels, and from a desktop that has none.
    virtual QString saveFileName(const QString &title, const QString &suggested, const QString &filter)
    {
        (void)title;
        (void)suggested;
        (void)filter;
        return {};
    }
    // The folder the desktop keeps the user's documents in; "" when unknown.
    virtual QString documentsFolder() const { return {}; }
    // A file to read: the desktop's file chooser, opened in `folder`. "" when
    // the user cancels, and from a desktop that has none.
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filter)
    {
        (void)title;
        (void)folder;
        (void)filter;
        return {};
    }
    // The folder the desktop downloads into; "" when unknown.
    virtual QString downloadsFolder() const { return {}; }

    // The window that boxes belong to: the one that joined last of those
    // still open. A box is parented to it and centred on it, so it never
    // stands alone on the screen while its window is elsewhere.
    QWidget *owner() const
    {
        for (auto it = owners_.crbegin(); it != owners_.crend(); ++it) {
            if (*it)
                return *it;
        }
        return nullptr;
    }
    void addOwner(QWidget *window) { owners_.append(window); }
    void removeOwner(QWidget *window)
    {
        owners_.removeIf([window](const QPointer<QWidget> &p) { return !p || p == window; });
    }

private:
    QList<QPointer<QWidget>> owners_;
};

// Makes a window the owner of boxes for as long as the scope lives.
class BoxOwner {
public:
    BoxOwner(Dialogs &dialogs, QWidget *window) : dialogs_(dialogs), window_(window)
    {
        dialogs_.addOwner(window);
    }
    ~BoxOwner() { dialogs_.removeOwner(window_); }
    BoxOwner(const BoxOwner &) = delete;
    BoxOwner &operator=(const BoxOwner &) = delete;

private:
    Dialogs &dialogs_;
    QWidget *window_;
};

} // namespace tarnwick
