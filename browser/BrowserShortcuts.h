#pragma once

#include <functional>

class QWidget;

namespace tarnwick {

// The browser's keys that no button carries: Ctrl+A locates the next match
// of the last search, Ctrl+R reports the category's new files and
// Ctrl+Shift+R all of them, Ctrl+Shift+F opens Find in Catalogue.
struct BrowserShortcuts {
    std::function<void()> locateNext;
    std::function<void(bool allFiles)> report;
    std::function<void()> findInCatalogue;
};

// Gives `window` the keys, each calling its command.
void addBrowserShortcuts(QWidget *window, BrowserShortcuts commands);

} // namespace tarnwick
