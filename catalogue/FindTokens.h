#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <memory>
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

    // Also gives the connection the rank function "findrank" (see the table files' search).
    explicit FindTokens(sqlite3 *db);
    ~FindTokens();
    FindTokens(const FindTokens &) = delete;
    FindTokens &operator=(const FindTokens &) = delete;

    bool isValid() const { return words_ && names_; }
    // What a connection without them is told.
    static QString noTokenizers();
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

// The tokenizers on an in-memory connection of their own, for a search whose
// index is not in SQLite (a server's): its query is cut as the files' is.
class OwnFindTokens {
public:
    OwnFindTokens();
    ~OwnFindTokens();
    OwnFindTokens(const OwnFindTokens &) = delete;
    OwnFindTokens &operator=(const OwnFindTokens &) = delete;

    // Null, with lastError(), when SQLite cannot give them.
    const FindTokens *tokens() const { return tokens_ && tokens_->isValid() ? tokens_.get() : nullptr; }
    QString lastError() const { return error_; }

private:
    sqlite3 *db_ = nullptr;
    std::unique_ptr<FindTokens> tokens_;
    QString error_;
};

} // namespace tarnwick
