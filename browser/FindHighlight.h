#pragma once

#include "catalogue/FindQuery.h"

#include <QList>
#include <QStyledItemDelegate>

namespace tarnwick {

// A stretch of a shown text: from `start`, `length` characters.
struct TextRange {
    int start = 0;
    int length = 0;
    friend bool operator==(const TextRange &, const TextRange &) = default;
};

// The stretches of `text` the query's terms matched, in order and never
// overlapping: whole words equal to a term's word (any letter case, accents
// folded as the index folds them), words that begin with a word* term, and
// in a file name also the parts of the name a term was found as.
QList<TextRange> findMatches(const QString &text, const FindQuery &query, bool fileName);

// Paints a result's text with the stretches the model gives in MatchesRole
// on a highlight background; the rest as any cell.
class FindHighlightDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MatchesRole = Qt::UserRole + 1; // QVariantList of QPoint(start, length)

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace tarnwick
