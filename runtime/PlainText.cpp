/*
 * Prepares stored text so that Qt displays its characters instead of interpreting them.
 */
#include "PlainText.h"

namespace tarnwick {

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // Escaping comes before wrapping, so the paragraph tag is the only markup.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString plainWindowTitle(const QString &text)
{
    // "[*][*]" is how a title shows "[*]" itself.
    QString title = text;
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

} // namespace tarnwick
