#pragma once

#include <QPixmap>

namespace tarnwick::icons {

// The browser's button pictures, 20 by 20 pixels, drawn rather than shipped.
QPixmap search();      // magnifier with a question mark
QPixmap previousNew(); // blue triangle pointing up
QPixmap log();         // yellow folder
QPixmap ftp();         // the letters FTP in red
QPixmap report();      // page with lines of text
QPixmap close();       // red X

constexpr int size = 20;

} // namespace tarnwick::icons
