#pragma once

#include <QPaintDevice>
#include <QtGlobal>

namespace tarnwick {

// Lengths given in inches, in pixels at a window's resolution, so the
// browser's bands keep their proportions on any screen.
struct Inches {
    explicit Inches(const QPaintDevice &device) : dpiX(device.logicalDpiX()), dpiY(device.logicalDpiY()) {}

    int x(double inches) const { return qRound(inches * dpiX); }
    int y(double inches) const { return qRound(inches * dpiY); }

    int dpiX;
    int dpiY;
};

} // namespace tarnwick
