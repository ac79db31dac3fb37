#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyledItemDelegate>

#include <map>

namespace tarnwick {

// Controls that never cut a text off silently: a text too long for its room
// is drawn shortened with "…" (a path in the middle, so its file name stays),
// and its tool tip then holds it whole. text() is always the whole text.

// A one-line read-only field.
class ElidingLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ElidingLineEdit(QWidget *parent = nullptr);
    // What the field shows now: the text, or its shortened form.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect textRect() const;
    void updateToolTip();
};

// A one-line label.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(Qt::TextElideMode mode, QWidget *parent = nullptr);
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
    Qt::TextElideMode mode_;
};

// The status line; a long text, such as where a report went, is shortened
// in the middle.
class ElidingStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit ElidingStatusBar(QWidget *parent = nullptr);
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect messageRect() const;
    void updateToolTip();
};

// Cells of a list or table: each column shortens its texts its own way, and a
// cell whose text does not fit shows it whole as its tool tip.
class ElidingItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ElidingItemDelegate(QObject *parent = nullptr);
    void setElideMode(int column, Qt::TextElideMode mode) { modes_[column] = mode; }
    // Whether the cell's text shows whole in a cell of the given size.
    bool fits(const QAbstractItemView *view, const QModelIndex &index, const QRect &cell) const;

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    std::map<int, Qt::TextElideMode> modes_;
};

} // namespace tarnwick
