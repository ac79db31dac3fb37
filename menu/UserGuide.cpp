/*
 * Loads the Markdown guide from the resources built into the program and shows it in a window
 * sized by its font.
 */
#include "UserGuide.h"

#include <QFile>

// Outside the namespace, as the resource's init function is.
static void initGuideResource()
{
    Q_INIT_RESOURCE(guide);
}

namespace tarnwick {

QString userGuideText()
{
    // The resource has to be registered before the file is opened; registering it again on a later
    // call does no harm.
    initGuideResource();
    QFile file(QStringLiteral(":/guide/user-guide.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

UserGuideWindow::UserGuideWindow(QWidget *parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("userGuide"));
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Tarnwick User Guide"));
    setOpenExternalLinks(true);
    setMarkdown(userGuideText());
    const QFontMetrics metrics(font());
    resize(metrics.averageCharWidth() * 90, metrics.lineSpacing() * 40);
}

} // namespace tarnwick
