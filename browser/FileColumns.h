#pragma once

#include <QList>
#include <QObject>

class QTableView;
class QWidget;

namespace tarnwick {

// Sizes the file list's columns to what they show, so no name or date is cut
// off and the frame needs no sideways scrolling: File Name and Date as wide
// as their widest text among the rows shown so far in the category (never
// below their given widths, and the Date column as wide as any date in the
// short format), Seen In Last Upload as narrow as its number and its heading
// on two lines, at the frame's right edge, and Description taking the rest.
// A name too long to leave room for the descriptions is shortened in the
// middle; the cell's tool tip holds it whole. A column the user has sized
// keeps that width; Description still takes the rest.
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

    // The widths the user gave File Name, Date and Seen In Last Upload by
    // dragging, 0 for one left to fit; set them back from an earlier session.
    QList<int> userWidths() const;
    void setUserWidths(const QList<int> &widths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int textWidth(const QString &text) const;
    int widestDate() const;
    // The Seen In Last Upload column: its number, and its heading wrapped
    // into two lines at the best place; sets the header tall enough for them.
    int seenWidth();
    void userResized(int column, int width);

    QTableView *view_;
    // The view's viewport, kept: the view is already half destroyed when its
    // viewport's last events come in.
    QWidget *viewport_;
    Widths least_;
    // What the category's rows shown so far needed: widths only grow while
    // one category is shown, so scrolling does not make the columns jump.
    int name_ = 0;
    int date_ = 0;
    bool fitting_ = false;
    // By column (Description's unused); 0: fitted.
    int user_[4] = {0, 0, 0, 0};
};

} // namespace tarnwick
