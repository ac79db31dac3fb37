#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <vector>

namespace tarnwick {

// The index's own tokenizers, taken from a connection's FTS5, so a query is
// cut into words exactly as the index cut the names and descriptions.
class FindTokens {
public:
    struct Token {
        QString text;  // as the index holds it: lower case, accents removed
        int start = 0; // byte offsets in the UTF-8 input
        int end = 0;
    };

    // Also gives the connection the rank function "findrank" (see FindSearch).
    explicit FindTokens(sqlite3 *db);
    ~FindTokens();
    FindTokens(const FindTokens &) = delete;
    FindTokens &operator=(const FindTokens &) = delete;

    bool isValid() const { return words_ && names_; }
    std::vector<Token> words(const QByteArray &utf8) const;
    // The trigrams of a part of a file name, in order, case folded.
    std::vector<QString> trigrams(const QByteArray &utf8) const;
    // The text case folded as the trigram table folds it, or empty when it
    // is shorter than a trigram.
    QString foldedForNames(const QString &text) const;

private:
    fts5_tokenizer wordsApi_{};
    fts5_tokenizer namesApi_{};
    Fts5Tokenizer *words_ = nullptr;
    Fts5Tokenizer *names_ = nullptr;
};

} // namespace tarnwick
