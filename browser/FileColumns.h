#pragma once

#include <QObject>

class QTableView;
class QWidget;

namespace tarnwick {

// Sizes the file list's columns to what they show, so no name or date is cut
// off: File Name and Date as wide as their widest text among the rows shown
// so far in the category (never below their given widths, and the Date
// column as wide as any date in the short format), Description taking the
// rest of the visible frame, so that Seen In Last Upload begins at its right
// edge. A name too long to leave room for the descriptions is shortened in
// the middle; the cell's tool tip holds it whole.
class FileColumns : public QObject {
    Q_OBJECT
public:
    struct Widths {
        int fileName = 0;
        int date = 0;
        int seen = 0;
        int minDescription = 0;
    };
    // `least` holds the narrowest each column may be.
    FileColumns(QTableView *view, Widths least);

    // Measures the rows now visible and sets the widths.
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int textWidth(const QString &text) const;
    int widestDate() const;

    QTableView *view_;
    // The view's viewport, kept: the view is already half destroyed when its
    // viewport's last events come in.
    QWidget *viewport_;
    Widths least_;
    // What the category's rows shown so far needed: widths only grow while
    // one category is shown, so scrolling does not make the columns jump.
    int name_ = 0;
    int date_ = 0;
};

} // namespace tarnwick
