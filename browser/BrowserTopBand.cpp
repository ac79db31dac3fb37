/*
 * Builds the row of controls at the top of the browser and hands back plain pointers to them; the
 * struct owns nothing, as the window is the widgets' parent. The caller connects the buttons and
 * can take the focus order from inOrder(), which is meaningful only on a band that build()
 * returned.
 */
#include "BrowserTopBand.h"

#include "ButtonIcons.h"
#include "Inches.h"
#include "PictureButton.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

namespace tarnwick {

BrowserTopBand BrowserTopBand::build(QWidget *window, QBoxLayout *layout, const Inches &in)
{
    BrowserTopBand band;
    auto *top = new QHBoxLayout;
    band.sourceField = new QComboBox(window);
    band.sourceField->setObjectName(QStringLiteral("theSourceDescription"));
    band.sourceField->setAccessibleName(QStringLiteral("Source"));
    band.sourceField->setFixedWidth(in.x(3.5));
    top->addWidget(band.sourceField);
    top->addSpacing(in.x(0.15));
    // `keys` presses the button; the report's keys are the form's own.
    const auto button = [&](const char *name, const QPixmap &picture, const QString &caption,
                            const QKeySequence &keys) {
        QToolButton *b = pictureButton(window, name, picture, caption, keys);
        // Both sides use the horizontal measure, so the button stays square even if in.x and in.y
        // scale differently.
        b->setFixedSize(in.x(0.31), in.x(0.31));
        // A QToolButton by default takes the focus from Tab alone; this adds clicking.
        b->setFocusPolicy(Qt::StrongFocus);
        top->addWidget(b);
        return b;
    };
    band.search = button("Search", icons::search(), QStringLiteral("Search"), QKeySequence(Qt::CTRL | Qt::Key_F));
    band.previousNew = button("previousNew", icons::previousNew(), QStringLiteral("Previous new"),
                              QKeySequence(Qt::CTRL | Qt::Key_P));
    band.log = button("log", icons::log(), QStringLiteral("Add to download list"),
                      QKeySequence(Qt::CTRL | Qt::Key_D));
    band.log1 = button("log1", icons::ftp(), QStringLiteral("FTP"), QKeySequence(Qt::CTRL | Qt::Key_T));
    // No key here: addBrowserShortcuts binds Ctrl+R on the same window, and a second binding would
    // make the key ambiguous, so that neither fires normally.
    band.reportButton = button("reportButton", icons::report(), QStringLiteral("Report"), QKeySequence());
    band.reportButton->setToolTip(QStringLiteral(
        "Report of the category's new files (Ctrl+R; Ctrl+Shift+R: all files).\n"
        "Ctrl+Click prints; Shift+Click shows all files; Ctrl+Shift+Click prints all files."));
    band.ok = button("OK", icons::close(), QStringLiteral("Close"), QKeySequence(Qt::CTRL | Qt::Key_W));
    // Takes up the spare width, keeping the controls together at the left.
    top->addStretch();
    layout->addLayout(top);
    return band;
}

// Must list the widgets in the order build() adds them to the row.
QList<QWidget *> BrowserTopBand::inOrder() const
{
    return {sourceField, search, previousNew, log, log1, reportButton, ok};
}

} // namespace tarnwick
