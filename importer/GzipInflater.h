#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

namespace tarnwick {

// Inflates gzip data as it arrives, in pieces of any size, without holding
// more than zlib's window. Members follow one another as gzip(1) reads them
// (`cat a.gz b.gz` is the text of both); zero bytes after the last member are
// padding and ignored, anything else there is an error. Knows nothing of
// files: the caller feeds it and says where the input ends.
class GzipInflater {
public:
    GzipInflater();
    ~GzipInflater();
    GzipInflater(const GzipInflater &) = delete;
    GzipInflater &operator=(const GzipInflater &) = delete;

    // Whether bytes begin as gzip data does (at least its two magic bytes).
    static bool hasMagic(QByteArrayView start);

    // The next input; it must stay valid until inputLeft() is 0.
    void setInput(const char *data, qsizetype size);
    qsizetype inputLeft() const;

    // Writes up to `room` bytes of text to `out`; returns how many. 0 with
    // input left only when failed(). Bytes written before an error are
    // returned with it: they are the text up to the damage.
    qsizetype inflate(char *out, qsizetype room);

    // The input has ended: false (with lastError()) when it ended inside a
    // member. Call after inflate() has taken all the input and written all
    // it could.
    bool finish();

    bool failed() const { return !error_.isEmpty(); }
    // Why, in words that follow "its gzip-compressed data ...".
    QString lastError() const { return error_; }
    qint64 consumed() const { return consumed_; } // input bytes taken so far

private:
    enum class State { Member, BetweenMembers, Padding };
    qsizetype fail(qsizetype written, const QString &text);

    struct Stream;
    std::unique_ptr<Stream> z_;
    State state_ = State::Member;
    qint64 consumed_ = 0;
    QString error_;
};

} // namespace tarnwick
