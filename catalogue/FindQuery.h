#pragma once

#include "catalogue/FindTokens.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tarnwick {

// One term of a search: every term must match a file.
struct FindTerm {
    enum class Kind { Word, Prefix, Phrase };
    Kind kind = Kind::Word;
    QStringList tokens;    // as the index holds them
    QString namePart;      // also found as a part of a file name; empty when not
    QString foldedPart;    // namePart case folded as the trigram table folds it
    std::vector<QString> trigrams;
};

// The user's text taken as words, never as the search engine's syntax:
//   word       a whole word of the file name or description, in any letter
//              case, accents folded; three characters or more also find a
//              file whose name holds them ("brun30" finds VBRUN300.ZIP)
//   word*      words that begin with it
//   "a b c"    the words one after the other (a quote left open runs to the
//              end of the text)
// A word with punctuation inside ("vbrun300.zip", "e-mail") is the phrase of
// its parts. Characters that mean something to FTS5 (quotes, *, (, :, -, ^)
// and its operators (AND, OR, NOT, NEAR) are plain text here: every token
// reaches FTS5 in double quotes.
class FindQuery {
public:
    static constexpr int maxTerms = 32;
    // Terms beyond this many match as words only, not as parts of names:
    // every combination of them is a query of its own.
    static constexpr int maxNameTerms = 4;

    static FindQuery parse(const QString &text, const FindTokens &tokens);

    bool isEmpty() const { return terms_.empty(); }
    const std::vector<FindTerm> &terms() const { return terms_; }
    // More terms were typed than are used.
    bool wasCut() const { return cut_; }

    // The indexes of the terms that are also looked for in file names.
    std::vector<int> nameTerms() const;

    // The FTS5 expression for the words table: every term whose bit is not
    // set in `skip`. Empty when that leaves nothing to match.
    QByteArray wordsMatch(unsigned skip) const;
    // The one token of a query of a single whole word; empty for any other.
    QString singleWord() const;
    // The FTS5 expression for the names table: every trigram of the terms
    // whose bit is set in `subset`.
    QByteArray namesMatch(unsigned subset) const;

    // FTS5's string syntax: in double quotes, a quote doubled.
    static QByteArray quoted(const QString &text);

private:
    std::vector<FindTerm> terms_;
    bool cut_ = false;
};

} // namespace tarnwick
