#pragma once

#include <QObject>

#include <functional>

class QMenu;
class QPoint;
class QTableView;

namespace tarnwick {

// The file list's context menu. A right click on a row makes it the current
// file first, so every entry acts on the row the pointer is on, as the
// buttons would: "Add to download list", "FTP", "Download" (into the
// Downloads folder, Ctrl+Shift+D) and "Copy" (the row's name,
// date and description, tab-separated, as Ctrl+C copies them too).
class FileRowMenu : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> addToDownloadList;
        std::function<void()> ftpFetch;
        std::function<void()> download;
    };
    FileRowMenu(QTableView *view, Actions actions);

    // The open menu, or null; it closes and goes by itself.
    QMenu *menu() const { return menu_; }
    // The text "Copy" puts on the clipboard for the current row.
    QString copyText() const;

private:
    void open(const QPoint &position);
    void copy() const;

    QTableView *view_;
    Actions actions_;
    QMenu *menu_ = nullptr;
};

} // namespace tarnwick
