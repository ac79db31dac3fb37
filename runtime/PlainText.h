#pragma once

#include <QString>

namespace tarnwick {

// Stored text shown as it is. Qt takes a tool tip that looks like markup as
// rich text (its tags vanish, its line breaks with them), and "[*]" in a
// window title as the place of the modified mark.

// A tool tip that shows `text` literally, line breaks included; "" stays "".
QString plainToolTip(const QString &text);

// A window title that shows `text` literally.
QString plainWindowTitle(const QString &text);

} // namespace tarnwick
