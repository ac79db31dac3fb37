#pragma once

#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

class QListWidget;
class QSplitter;
class QWidget;

namespace tarnwick {

class FileColumns;

// How the browser shares out its room and what of it lasts to the next
// opening. The category band and the file list share the window's height
// across a handle; the category list always shows whole rows (never fewer
// than it shows at the start) and grows with the window as the file list
// does. The window's size, the category list's rows and the column widths
// the user set are kept in the settings file's "Browser" section.
class BrowserLayout : public QObject {
    Q_OBJECT
public:
    // `leastHeight`: the band's height at the start, which sets the fewest rows.
    BrowserLayout(QWidget *window, QSplitter *splitter, QListWidget *categories, FileColumns *columns,
                  QString settingsFile, int leastHeight);

    int categoryRows() const;
    // Gives the category band room for that many whole rows, as far as the window allows.
    void setCategoryRows(int rows);
    // Evens the band out to whole rows of the list.
    void snap();

    // Sets back what the last browser left; `defaultSize` when nothing was kept.
    void restore(const QSize &defaultSize);
    // Keeps the window's size, the rows and the user's column widths; false
    // when the settings file cannot take them.
    bool save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int rowHeight() const;
    int chrome() const; // of the band around the list's rows
    int leastRows() const;

    QWidget *window_;
    QSplitter *splitter_;
    QListWidget *categories_;
    FileColumns *columns_;
    QString settingsFile_;
    int leastHeight_;
    // Kept rows, set once the list holds rows to measure.
    std::optional<int> pendingRows_;
    bool snapping_ = false;
};

} // namespace tarnwick
