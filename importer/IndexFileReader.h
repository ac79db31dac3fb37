#pragma once

#include "GzipInflater.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <memory>

#include <sys/types.h>

namespace tarnwick {

// Reads an index file line by line. A line ends at LF, at CR LF or at a lone
// CR (old Macintosh listings); the last line needs no line end. A UTF-8
// byte-order mark at the start of the file is not part of the first line.
// Each line is decoded as UTF-8 when it is valid UTF-8 and as Latin-1
// otherwise, so no byte is lost. NUL and other control bytes stay in the line.
//
// A line holds at most maxLineBytes bytes: a longer one is an error naming its
// number, so memory stays bounded whatever the file holds. The file must stay
// as it was when opened: when it is cut short, changed or replaced while it
// is read, reading fails before any line of the changed part, and nothing of
// a cut line is returned.
//
// A file that begins with gzip's magic bytes is gzip-compressed, whatever its
// name, and its text is inflated as it is read; a file whose name ends in
// ".gz" must be one. All of the above holds for the inflated text; the checks
// for a changed file look at the compressed one. Damaged or cut compressed
// data is an error after the whole lines before the damage. position() and
// size() count compressed bytes then, so that progress follows the file.
class IndexFileReader {
public:
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    // False, with lastError(), when the file cannot be opened for reading
    // (missing, no permission, a directory, or not a regular file: a FIFO, a
    // socket or a device is never opened in a way that could wait).
    bool open(const QString &path);
    // Reads from a device the caller keeps open and alive (tests use it to
    // make reads fail part way). `name` stands for the path in lastError().
    bool open(QIODevice *device, const QString &name);
    void close();
    bool isOpen() const;

    // Reads the next line into `line`. At the end of the file `line` is empty.
    // False only on an error (lastError() says which).
    bool readLine(QString &line);

    bool atEnd() const;
    // Bytes of the file consumed so far; for a compressed file, the bytes the
    // lines read so far came from, as near as its reads tell.
    qint64 position() const;
    qint64 size() const; // bytes in the file when opened
    // Known from the first readLine() on.
    bool isCompressed() const { return inflater_ != nullptr; }
    QString lastError() const { return error_; }
    QString path() const { return name_; }

private:
    // How many bytes of text a read of the compressed file had made.
    struct Mark {
        qint64 text;
        qint64 file;
    };
    bool fill();
    bool startReading();
    bool inflateMore();
    qint64 readFile(char *to, qint64 max, QString &error);
    bool fail(const QString &text);
    QString changeSinceOpen() const;
    void decode(const char *data, qsizetype size, QString &line);

    QFile file_;
    QIODevice *device_ = nullptr;
    QString name_;
    qint64 size_ = 0;
    qint64 position_ = 0;
    qint64 readTotal_ = 0; // bytes read from the device
    qint64 lineNumber_ = 0; // lines returned so far
    // What the file was when opened, for files opened by path.
    bool watched_ = false;
    dev_t fileDevice_ = 0;
    ino_t fileInode_ = 0;
    qint64 fileMtimeNs_ = 0;
    QByteArray buffer_;
    qsizetype start_ = 0; // first unconsumed byte of buffer_
    bool eof_ = false;
    bool failed_ = false;
    bool started_ = false;
    // The compressed file's reading, when it is one.
    std::unique_ptr<GzipInflater> inflater_;
    QByteArray compressed_;
    bool fileEnded_ = false;
    qint64 inflated_ = 0;  // bytes of text made so far
    QList<Mark> marks_;    // from the one at or before position_ on
    QString pending_;      // an error that follows the text in hand
    // A mark inside the file is text; only the one at its start is dropped.
    QStringDecoder utf8_{QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QString error_;
};

} // namespace tarnwick
