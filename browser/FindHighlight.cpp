/*
 * Works out which stretches of a text a query matched and paints a cell with them marked.
 * findMatches searches a folded copy of the same length, gathers ranges word by word and, for a
 * file name, by substring too, then sorts and joins them. The delegate does no searching: it takes
 * the ranges from the model, lets the style draw the cell without its text, and lays the text on
 * top with the marks.
 */
#include "FindHighlight.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace tarnwick {

namespace {
// One character for one: the letter's lower case without its accents, so a
// position in the folded text is the same position in the shown one.
QString folded(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // Only a canonical decomposition is used, and only its first character, so "É" becomes "E"
        // and then "e", while a compatibility form such as the ligature "ﬁ" stays the one
        // character it is.
        const QString base = c.decomposition();
        if (!base.isEmpty() && c.decompositionTag() == QChar::Canonical)
            c = base.front();
        c = c.toLower();
    }
    return out;
}

bool isWordChar(QChar c)
{
    // A combining accent belongs to its word; otherwise a decomposed letter would split the word
    // in two.
    return c.isLetterOrNumber() || c.category() == QChar::Mark_NonSpacing;
}

void add(QList<TextRange> &ranges, int start, int length)
{
    if (length > 0)
        ranges.append({start, length});
}

QList<TextRange> merged(QList<TextRange> ranges)
{
    // Sorted by start, each range needs comparing only with the last one kept. Touching ranges
    // join as well: {0,4} and {2,5} become {0,7}, and {0,3} and {3,2} become {0,5}.
    std::sort(ranges.begin(), ranges.end(), [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    QList<TextRange> out;
    for (const TextRange &r : ranges) {
        if (!out.isEmpty() && r.start <= out.back().start + out.back().length) {
            const int end = std::max(out.back().start + out.back().length, r.start + r.length);
            out.back().length = end - out.back().start;
        } else {
            out.append(r);
        }
    }
    return out;
}
} // namespace

QList<TextRange> findMatches(const QString &text, const FindQuery &query, bool fileName)
{
    if (query.isEmpty() || text.isEmpty())
        return {};
    const QString fold = folded(text);
    QStringList whole;
    QStringList prefixes;
    for (const FindTerm &term : query.terms()) {
        for (qsizetype i = 0; i < term.tokens.size(); ++i) {
            // Only the last word of a prefix term may be the beginning of a longer one; the words
            // before it must match in full.
            const bool last = i + 1 == term.tokens.size();
            (term.kind == FindTerm::Kind::Prefix && last ? prefixes : whole) << folded(term.tokens[i]);
        }
    }
    QList<TextRange> ranges;
    for (int i = 0; i < fold.size();) {
        if (!isWordChar(fold[i])) {
            ++i;
            continue;
        }
        int end = i;
        while (end < fold.size() && isWordChar(fold[end]))
            ++end;
        const QStringView word = QStringView(fold).mid(i, end - i);
        if (std::any_of(whole.cbegin(), whole.cend(), [&](const QString &w) { return word == w; }))
            add(ranges, i, end - i);
        // Marks the prefix alone, not the whole word: cat* on "catalogue" gives three characters.
        for (const QString &p : prefixes)
            if (!p.isEmpty() && word.startsWith(p))
                add(ranges, i, int(p.size()));
        i = end;
    }
    if (fileName) {
        for (const FindTerm &term : query.terms()) {
            const QString part = folded(term.namePart);
            // An empty part would be found again at the same place with a step of 0, and the loop
            // below would not end.
            if (part.isEmpty())
                continue;
            for (qsizetype at = fold.indexOf(part); at >= 0; at = fold.indexOf(part, at + part.size()))
                add(ranges, int(at), int(part.size()));
        }
    }
    return merged(ranges);
}

void FindHighlightDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    const QVariantList matches = index.data(MatchesRole).toList();
    if (matches.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style still draws the background, selection and focus, but the text is left to the
    // layout below, or it would be painted twice.
    opt.text.clear();
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget)
                           .adjusted(style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1, 0,
                                     -style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) - 1, 0);
    const QString shown = opt.fontMetrics.elidedText(text, opt.textElideMode, area.width());
    // What the elision kept of the text: the stretches beyond it are cut off.
    const int kept = shown == text ? int(text.size()) : std::max(0, int(shown.size()) - 1);
    QList<QTextLayout::FormatRange> formats;
    QTextCharFormat mark;
    mark.setBackground(opt.palette.brush(QPalette::Highlight).color().lighter(160));
    mark.setFontWeight(QFont::Bold);
    // This counts on the ellipsis standing at the end. If 9 characters and the ellipsis are shown,
    // kept is 9: a match {7,5} is cut to 2 characters and {12,3} is dropped.
    for (const QVariant &m : matches) {
        const QPoint r = m.toPoint();
        const int start = r.x();
        const int length = std::min(r.y(), kept - start);
        if (start < kept && length > 0)
            formats.append({start, length, mark});
    }
    QTextLayout layout(shown, opt.font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(area.width());
    layout.endLayout();
    painter->save();
    const bool selected = opt.state & QStyle::State_Selected;
    QColor pen = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // A selected cell keeps the highlight's text colour, since the model's own colour might not be
    // readable on the selection.
    if (const QVariant fg = index.data(Qt::ForegroundRole); fg.canConvert<QColor>() && !selected)
        pen = fg.value<QColor>();
    painter->setPen(pen);
    const QPointF at(area.left(), area.top() + (area.height() - line.height()) / 2);
    layout.draw(painter, at, formats, area);
    painter->restore();
}

} // namespace tarnwick
