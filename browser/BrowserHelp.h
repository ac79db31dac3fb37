#pragma once

#include <functional>

class QFrame;
class QListWidget;
class QString;
class QTableView;
class QWidget;

namespace tarnwick {

struct BrowserTopBand;

// Which help text each part of the browser puts on the help line: the bands
// and buttons their own; the file list the text of the column under the
// pointer or, while it has the focus, of the current cell's column.
void addBrowserHelp(QWidget *window, const BrowserTopBand &top, QListWidget *categories, QTableView *files,
                    QFrame *bottomBand, std::function<void(const QString &)> show);

} // namespace tarnwick
