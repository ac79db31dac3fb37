#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

// Starts other programs detached, with an argument list and never through a
// shell, so no character of catalogue data can add arguments or commands.
class Launcher {
public:
    virtual ~Launcher() = default;
    // True when the program was started. Nobody waits for it.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Opens a file in the desktop's default application for it.
    virtual bool openWithDefaultApplication(const QString &path) = 0;
};

} // namespace tarnwick
