#pragma once

#include <functional>

class QKeySequence;
class QWidget;

namespace tarnwick {

// The browser's keys that no button carries: Ctrl+A locates the next match
// of the last search, Ctrl+R reports the category's new files and
// Ctrl+Shift+R all of them, Ctrl+Shift+F opens Find in Catalogue,
// Ctrl+Shift+D downloads the current file.
struct BrowserShortcuts {
    std::function<void()> locateNext;
    std::function<void(bool allFiles)> report;
    std::function<void()> findInCatalogue;
    std::function<void()> download;
};

// The Download command's keys, as the file row's menu shows them too.
QKeySequence downloadKeys();

// Gives `window` the keys, each calling its command.
void addBrowserShortcuts(QWidget *window, BrowserShortcuts commands);

} // namespace tarnwick
