#pragma once

#include <QList>

class QBoxLayout;
class QComboBox;
class QToolButton;
class QWidget;

namespace tarnwick {

struct Inches;

// The browser's top band: the source field and the six picture buttons.
struct BrowserTopBand {
    // Makes them children of `window`, in a row added to `layout`.
    static BrowserTopBand build(QWidget *window, QBoxLayout *layout, const Inches &in);

    // Left to right, as Tab walks them.
    QList<QWidget *> inOrder() const;

    QComboBox *sourceField = nullptr;
    QToolButton *search = nullptr;
    QToolButton *previousNew = nullptr;
    QToolButton *log = nullptr;
    QToolButton *log1 = nullptr;
    QToolButton *reportButton = nullptr;
    QToolButton *ok = nullptr;
};

} // namespace tarnwick
