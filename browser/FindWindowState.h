#pragma once

#include <QSize>
#include <QString>

namespace tarnwick {

// What the Find window keeps between its openings, in the [Find] section of
// the private settings file beside the browser's [View]: the Order, the
// source and the size. Nothing read is trusted: an unknown order, a source
// that is gone or a size outside the screen is dropped by the window.
struct FindWindowState {
    int order = -1;      // -1: none stored
    QString sourceName;  // "" with hasSource: All sources
    bool hasSource = false;
    QSize size;          // invalid: none stored
    bool maximised = false;

    static FindWindowState read(const QString &settingsFile);
    // Each part on its own, so a failed write loses only that part.
    static bool writeOrder(const QString &settingsFile, int order);
    static bool writeSource(const QString &settingsFile, const QString &sourceName);
    static bool writeSize(const QString &settingsFile, const QSize &size, bool maximised);
};

} // namespace tarnwick
