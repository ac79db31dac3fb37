/*
 * Turns the typed text into a list of terms and the terms into FTS5 expressions. parse() cuts the
 * text at blanks and double quotes and hands each piece to a Builder, which runs it through the
 * index's own tokenizers and drops pieces without a word. wordsMatch() and namesMatch() then pick
 * terms by bit mask, bit i standing for terms_[i], so a caller can look for some terms as words
 * and others as parts of names.
 */
#include "catalogue/FindQuery.h"

#include <algorithm>

namespace tarnwick {

namespace {
// Writes straight into the query's own list and flag through references, so it must not outlive
// the query being parsed.
class Builder {
public:
    Builder(const FindTokens &tokens, std::vector<FindTerm> &terms, bool &cut)
        : tokens_(tokens), terms_(terms), cut_(cut)
    {
    }

    // A run of text between blanks.
    void chunk(QString text)
    {
        bool prefix = false;
        // Only stars at the end count: "win**" becomes the prefix "win", while a star inside the
        // text is left to the tokenizer.
        while (text.endsWith(QLatin1Char('*'))) {
            text.chop(1);
            prefix = true;
        }
        const QByteArray utf8 = text.toUtf8();
        const std::vector<FindTokens::Token> words = tokens_.words(utf8);
        if (words.empty())
            return;
        FindTerm term = make(words, prefix);
        if (!prefix) {
            // The offsets are bytes, so the cut is made in the UTF-8 and not in the QString. It
            // drops punctuation at the ends and keeps it inside: "(vbrun300.zip)" gives
            // "vbrun300.zip".
            const QByteArray part = utf8.mid(words.front().start, words.back().end - words.front().start);
            addNamePart(term, QString::fromUtf8(part));
        }
        add(std::move(term));
    }

    // The text between two double quotes.
    void phrase(const QString &text, bool prefix)
    {
        const std::vector<FindTokens::Token> words = tokens_.words(text.toUtf8());
        if (!words.empty())
            add(make(words, prefix));
    }

private:
    static FindTerm make(const std::vector<FindTokens::Token> &words, bool prefix)
    {
        FindTerm term;
        for (const FindTokens::Token &word : words)
            term.tokens << word.text;
        // Prefix wins over the number of words: "vbrun300.zi*" is a prefix term of two tokens, and
        // the star applies to the last.
        term.kind = prefix ? FindTerm::Kind::Prefix
            : words.size() == 1 ? FindTerm::Kind::Word
                                : FindTerm::Kind::Phrase;
        return term;
    }

    void addNamePart(FindTerm &term, const QString &part)
    {
        // Only terms that yield trigrams use up the allowance; a word of two letters costs
        // nothing.
        if (nameTerms_ >= FindQuery::maxNameTerms)
            return;
        std::vector<QString> grams = tokens_.trigrams(part.toUtf8());
        if (grams.empty())
            return;
        // std::unique drops neighbours only, hence the sort. The order of the text is lost here,
        // but foldedPart keeps it.
        std::sort(grams.begin(), grams.end());
        grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
        term.namePart = part;
        term.foldedPart = tokens_.foldedForNames(part);
        term.trigrams = std::move(grams);
        ++nameTerms_;
    }

    void add(FindTerm term)
    {
        if (int(terms_.size()) >= FindQuery::maxTerms) {
            cut_ = true;
            return;
        }
        terms_.push_back(std::move(term));
    }

    const FindTokens &tokens_;
    std::vector<FindTerm> &terms_;
    bool &cut_;
    int nameTerms_ = 0;
};
} // namespace

FindQuery FindQuery::parse(const QString &text, const FindTokens &tokens)
{
    FindQuery query;
    Builder builder(tokens, query.terms_, query.cut_);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        if (text[i] == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            const QString inner = close < 0 ? text.mid(i + 1) : text.mid(i + 1, close - i - 1);
            i = close < 0 ? n : close + 1;
            bool prefix = false;
            while (i < n && text[i] == QLatin1Char('*')) {
                prefix = true;
                ++i;
            }
            builder.phrase(inner, prefix);
            continue;
        }
        const qsizetype start = i;
        // Takes at least one character, since blanks and quotes were dealt with above, so the
        // outer loop always moves on. A quote also ends a word: ab"c d" gives the word ab and the
        // phrase c d.
        while (i < n && !text[i].isSpace() && text[i] != QLatin1Char('"'))
            ++i;
        builder.chunk(text.mid(start, i - start));
    }
    return query;
}

std::vector<int> FindQuery::nameTerms() const
{
    std::vector<int> found;
    for (int i = 0; i < int(terms_.size()); ++i)
        if (!terms_[std::size_t(i)].namePart.isEmpty())
            found.push_back(i);
    return found;
}

QByteArray FindQuery::quoted(const QString &text)
{
    QByteArray utf8 = text.toUtf8();
    utf8.replace('"', "\"\"");
    return '"' + utf8 + '"';
}

QString FindQuery::singleWord() const
{
    return terms_.size() == 1 && terms_.front().kind == FindTerm::Kind::Word && terms_.front().tokens.size() == 1
        ? terms_.front().tokens.front()
        : QString();
}

QByteArray FindQuery::wordsMatch(unsigned skip) const
{
    QByteArrayList parts;
    for (std::size_t i = 0; i < terms_.size(); ++i) {
        // The test of i keeps the shift within the 32 bits of the mask. With the terms win, zip
        // and doc, a skip of 2 leaves out zip and gives t : ("win" AND "doc").
        if (i < 32 && (skip & (1u << i)))
            continue;
        const FindTerm &term = terms_[i];
        QByteArray expression = quoted(term.tokens.join(QLatin1Char(' ')));
        // The star stands outside the quotes, as inside them FTS5 would take it for text.
        if (term.kind == FindTerm::Kind::Prefix)
            expression += " *";
        parts << expression;
    }
    // Without terms the brackets would be empty, which FTS5 rejects as a syntax error.
    return parts.isEmpty() ? QByteArray() : "t : (" + parts.join(" AND ") + ')';
}

// For "brun30" this asks for bru, run, un3 and n30, each somewhere in the name, not necessarily
// side by side. Trigrams shared by several terms are asked for once; a subset of 0 gives an empty
// expression.
QByteArray FindQuery::namesMatch(unsigned subset) const
{
    std::vector<QString> grams;
    for (std::size_t i = 0; i < terms_.size() && i < 32; ++i)
        if (subset & (1u << i))
            grams.insert(grams.end(), terms_[i].trigrams.begin(), terms_[i].trigrams.end());
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    QByteArrayList parts;
    for (const QString &gram : grams)
        parts << quoted(gram);
    return parts.join(" AND ");
}

} // namespace tarnwick
