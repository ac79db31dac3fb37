#pragma once

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QString;
class QWidget;

namespace tarnwick {

struct Inches;

// The browser's bottom band: the shown category's path and time, read only,
// and the help line beside them, tall enough for the longest help text.
struct BrowserBottomBand {
    // Makes it a child of `window`, added to `layout`.
    static BrowserBottomBand build(QWidget *window, QBoxLayout *layout, const Inches &in);

    // Shows a category's path and time from their start.
    void showCategory(const QString &path, const QString &modified);

    QFrame *frame = nullptr;
    QLineEdit *pathName = nullptr;
    QLineEdit *dateTimeModified = nullptr;
    QLabel *helpText = nullptr;
};

} // namespace tarnwick
