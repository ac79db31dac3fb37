/*
 * Borrows FTS5's tokenizers from an SQLite connection and runs them directly on text, outside any
 * table. The constructor fetches the FTS5 interface, registers the rank function and creates one
 * tokenizer for words and one for trigrams; words() and trigrams() collect what these report
 * through a callback. If either could not be made, isValid() is false, and a missing tokenizer
 * yields empty lists. OwnFindTokens supplies a private in-memory connection for the same purpose.
 */
#include "catalogue/FindTokens.h"

#include <QStringList>

#include <vector>

namespace tarnwick {

namespace {
// FTS5 hands out its interface by writing to a pointer bound under the type name "fts5_api_ptr";
// with another name nothing is written. Without FTS5 the statement does not compile and the result
// stays null.
fts5_api *fts5Of(sqlite3 *db)
{
    fts5_api *api = nullptr;
    sqlite3_stmt *query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &query, nullptr) == SQLITE_OK) {
        sqlite3_bind_pointer(query, 1, &api, "fts5_api_ptr", nullptr);
        sqlite3_step(query);
    }
    sqlite3_finalize(query);
    return api;
}

// The first word of the definition names the tokenizer and the others are its arguments:
// "unicode61 remove_diacritics 2" passes two. args points into the bytes of words, which therefore
// has to live until xCreate() returns.
Fts5Tokenizer *make(fts5_api *api, const QString &definition, fts5_tokenizer *methods)
{
    const QList<QByteArray> words = definition.toUtf8().split(' ');
    std::vector<const char *> args;
    for (qsizetype i = 1; i < words.size(); ++i)
        args.push_back(words[i].constData());
    void *context = nullptr;
    Fts5Tokenizer *made = nullptr;
    if (api->xFindTokenizer(api, words[0].constData(), &context, methods) != SQLITE_OK)
        return nullptr;
    if (methods->xCreate(context, args.data(), int(args.size()), &made) != SQLITE_OK)
        return nullptr;
    return made;
}

// How well a row matches: each phrase's count in the words column,
// saturating as in bm25 (k1 1.2),
// added up; lower is better, as with bm25. There is no inverse document
// frequency: every row of a search holds every word of it, and counting the
// rows of a common word would cost as much as ranking them all.
void findRank(const Fts5ExtensionApi *api, Fts5Context *fts, sqlite3_context *result, int, sqlite3_value **)
{
    constexpr double k1 = 1.2;
    const int phrases = api->xPhraseCount(fts);
    int instances = 0;
    if (api->xInstCount(fts, &instances) != SQLITE_OK) {
        sqlite3_result_error(result, "findrank: no positions", -1);
        return;
    }
    std::vector<int> counts(std::size_t(phrases > 0 ? phrases : 0), 0);
    for (int i = 0; i < instances; ++i) {
        int phrase = 0, column = 0, offset = 0;
        // Hits in columns other than the first do not count towards the rank.
        if (api->xInst(fts, i, &phrase, &column, &offset) == SQLITE_OK && column == 0 && phrase >= 0
            && phrase < phrases)
            ++counts[std::size_t(phrase)];
    }
    double score = 0;
    // Repeats add less and less: a count of 1 gives 2.2 / 2.2 = 1, a count of 3 gives 6.6 / 4.2,
    // about 1.57, and no phrase reaches 2.2. The sum is negated below so that an ascending sort
    // puts the best first.
    for (int count : counts)
        score += count * (k1 + 1) / (count + k1);
    sqlite3_result_double(result, -score);
}

template <class Each>
void tokenize(const fts5_tokenizer &api, Fts5Tokenizer *tokenizer, const QByteArray &utf8, Each each)
{
    // FTS5 takes a plain function, so the callable travels as the context pointer. The token has
    // no closing zero, hence its size; returning SQLITE_OK keeps the tokenizer going.
    auto callback = [](void *context, int, const char *token, int size, int start, int end) {
        (*static_cast<Each *>(context))(QString::fromUtf8(token, size), start, end);
        return SQLITE_OK;
    };
    api.xTokenize(tokenizer, &each, FTS5_TOKENIZE_QUERY, utf8.constData(), int(utf8.size()), callback);
}
} // namespace

FindTokens::FindTokens(sqlite3 *db)
{
    fts5_api *api = db ? fts5Of(db) : nullptr;
    if (!api)
        return;
    api->xCreateFunction(api, "findrank", nullptr, &findRank, nullptr);
    words_ = make(api, QStringLiteral("unicode61 remove_diacritics 2"), &wordsApi_);
    names_ = make(api, QStringLiteral("trigram"), &namesApi_);
}

FindTokens::~FindTokens()
{
    // Each tokenizer is deleted through the method table that make() filled in for it.
    if (words_)
        wordsApi_.xDelete(words_);
    if (names_)
        namesApi_.xDelete(names_);
}

OwnFindTokens::OwnFindTokens()
{
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails, and the message is read from it;
        // it is null only when there was no memory for one. The destructor closes it in either
        // case.
        error_ = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory");
        return;
    }
    tokens_ = std::make_unique<FindTokens>(db_);
    if (!tokens_->isValid())
        error_ = FindTokens::noTokenizers();
}

OwnFindTokens::~OwnFindTokens()
{
    // The tokenizers came from this connection's FTS5, so they go before it is closed.
    tokens_.reset();
    sqlite3_close_v2(db_);
}

QString FindTokens::noTokenizers()
{
    return QStringLiteral("This SQLite has no FTS5 with the unicode61 and trigram tokenizers.");
}

std::vector<FindTokens::Token> FindTokens::words(const QByteArray &utf8) const
{
    std::vector<Token> tokens;
    if (words_)
        tokenize(wordsApi_, words_, utf8, [&](const QString &text, int start, int end) {
            tokens.push_back({text, start, end});
        });
    return tokens;
}

std::vector<QString> FindTokens::trigrams(const QByteArray &utf8) const
{
    std::vector<QString> grams;
    if (names_)
        tokenize(namesApi_, names_, utf8, [&](const QString &text, int, int) { grams.push_back(text); });
    return grams;
}

QString FindTokens::foldedForNames(const QString &text) const
{
    // Each trigram starts one character later; the first character of each,
    // and the last two of the last, spell the folded text.
    const std::vector<QString> grams = trigrams(text.toUtf8());
    if (grams.empty())
        return {};
    QString folded;
    for (const QString &gram : grams) {
        // Counted in code points, as the trigram tokenizer does; a character outside the basic
        // plane takes two QChars and would be split. "BRUN30" gives bru, run, un3 and n30: their
        // first characters spell "brun", and the rest of n30 adds "30".
        const QList<uint> points = gram.toUcs4();
        folded += QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), 1);
    }
    const QList<uint> last = grams.back().toUcs4();
    folded += QString::fromUcs4(reinterpret_cast<const char32_t *>(last.constData()) + 1,
                                last.size() - 1);
    return folded;
}

} // namespace tarnwick
