#pragma once

#include <QFontMetricsF>
#include <QString>
#include <QStringList>

namespace tarnwick {

// Stored text as it is drawn: tabs and line ends become blanks.
QString drawableText(const QString &raw);

// Greedy word wrap with the same font metrics everywhere; words wider than
// the width are broken. At most `maxLines` lines, the last one marked "…"
// when text had to be left out.
QStringList wrapText(const QString &text, const QFontMetricsF &metrics, qreal width, int maxLines);

} // namespace tarnwick
