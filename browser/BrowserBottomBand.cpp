/*
 * Lays out the strip below the file list as a grid: two rows of label and field, with the help
 * label beside them across both rows. build() returns a plain struct of pointers to widgets that
 * belong to the window through their Qt parents, so a copy of the struct owns nothing and is good
 * only while the window lives. showCategory() uses those pointers unchecked and therefore needs a
 * struct that build() has filled.
 */
#include "BrowserBottomBand.h"

#include "HelpTexts.h"
#include "Inches.h"

#include "widgets/Eliding.h"

#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include <algorithm>

namespace tarnwick {

namespace {
// Two lines of text in a smaller face; tall enough for the longest text
// wrapped to the field's width, so nothing is cut off.
void sizeHelpLine(QLabel *help, int width)
{
    // The smaller font is set before any metrics are read, because the height is measured in it.
    QFont font = help->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    help->setFont(font);
    // Text gets the width less both frame edges and 4 pixels: 300 wide with a 1 pixel frame wraps
    // at 294.
    const int inner = width - 2 * help->frameWidth() - 4;
    int height = 2 * help->fontMetrics().lineSpacing();
    for (const QString &text : help::all())
        height = std::max(
            height, help->fontMetrics().boundingRect(QRect(0, 0, inner, 1000), Qt::TextWordWrap, text).height());
    help->setFixedSize(width, height + 2 * help->frameWidth() + 2);
}
} // namespace

BrowserBottomBand BrowserBottomBand::build(QWidget *window, QBoxLayout *layout, const Inches &in)
{
    BrowserBottomBand band;
    band.frame = new QFrame(window);
    band.frame->setObjectName(QStringLiteral("bottomBand"));
    band.frame->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(band.frame);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(2);
    const auto field = [&](const char *name, const QString &label, int row) {
        auto *edit = new ElidingLineEdit(band.frame);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setFrame(false);
        // Without focus the field stays out of the Tab order.
        edit->setFocusPolicy(Qt::NoFocus);
        edit->setAccessibleName(label.trimmed());
        auto *text = new QLabel(label, band.frame);
        text->setBuddy(edit);
        grid->addWidget(text, row, 0);
        grid->addWidget(edit, row, 1);
        return edit;
    };
    band.pathName = field("Path_Name", QStringLiteral("Path Name : "), 0);
    band.dateTimeModified = field("Date_Time_Modified", QStringLiteral("Last Modified : "), 1);
    band.helpText = new QLabel(band.frame);
    band.helpText->setObjectName(QStringLiteral("helpText"));
    band.helpText->setWordWrap(true);
    band.helpText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    band.helpText->setFrameShape(QFrame::Panel);
    band.helpText->setFrameShadow(QFrame::Sunken);
    // The frame shape is already set, as the fixed size counts in the frame's width.
    sizeHelpLine(band.helpText, in.x(3.7));
    grid->addWidget(band.helpText, 0, 2, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(band.frame);
    return band;
}

void BrowserBottomBand::showCategory(const QString &path, const QString &modified)
{
    pathName->setText(path);
    // setText() leaves the cursor at the end, which would show the tail of a long path.
    pathName->setCursorPosition(0);
    dateTimeModified->setText(modified);
    dateTimeModified->setCursorPosition(0);
}

} // namespace tarnwick
