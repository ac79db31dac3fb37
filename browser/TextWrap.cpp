/*
 * Turns stored text into lines that fit a given width, measured with the caller's font metrics.
 * wrapText() first blanks control characters, returns text that fits unchanged, and otherwise
 * fills lines word by word, with fittingPrefix() cutting words that are too wide.
 */
#include "TextWrap.h"

#include <algorithm>

namespace tarnwick {

namespace {
// The longest start of `word` that fits, never splitting a surrogate pair.
int fittingPrefix(const QString &word, const QFontMetricsF &fm, qreal width)
{
    // Binary search over the length. The middle is rounded up so that low = mid makes progress:
    // with low 3 and high 4, mid is 4, not 3 again. The result is at least 1, even if that
    // character is too wide, so the caller's loop shortens the word each time.
    int low = 1, high = int(word.size());
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (fm.horizontalAdvance(word.left(mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    if (low > 1 && low < word.size() && word.at(low - 1).isHighSurrogate())
        --low;
    return low;
}
} // namespace

QString drawableText(const QString &raw)
{
    QString text = raw;
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
}

QStringList wrapText(const QString &raw, const QFontMetricsF &fm, qreal width, int maxLines)
{
    const QString text = drawableText(raw);
    if (fm.horizontalAdvance(text) <= width)
        return {text};

    QStringList lines;
    const qreal space = fm.horizontalAdvance(QLatin1Char(' '));
    QString line;
    qreal lineWidth = 0;
    // Runs of blanks collapse here, while text that fits on one line keeps them.
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString word : words) {
        qreal w = fm.horizontalAdvance(word);
        if (!line.isEmpty() && lineWidth + space + w <= width) {
            line += QLatin1Char(' ') + word;
            lineWidth += space + w;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        while (w > width && word.size() > 1) {
            const int n = fittingPrefix(word, fm, width);
            lines << word.left(n);
            word = word.mid(n);
            w = fm.horizontalAdvance(word);
        }
        line = word;
        lineWidth = w;
    }
    // Text of blanks alone yields no words but still gets one empty line.
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    // At least one line is kept, even for a maxLines of 0. The mark is added before eliding, so it
    // shows even when the last line had room to spare.
    if (lines.size() > maxLines) {
        lines.resize(std::max(1, maxLines));
        lines.last() = fm.elidedText(lines.last() + QStringLiteral(" \u2026"), Qt::ElideRight, width);
    }
    return lines;
}

} // namespace tarnwick
