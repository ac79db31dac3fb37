#pragma once

#include <QString>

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
};

} // namespace tarnwick
