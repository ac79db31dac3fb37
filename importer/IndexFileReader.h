#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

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
class IndexFileReader {
public:
    static constexpr qsizetype maxLineBytes = 1024 * 1024;

    // False, with errorText(), when the file cannot be opened for reading
    // (missing, no permission, a directory, or not a regular file: a FIFO, a
    // socket or a device is never opened in a way that could wait).
    bool open(const QString &path);
    // Reads from a device the caller keeps open and alive (tests use it to
    // make reads fail part way). `name` stands for the path in errorText().
    bool open(QIODevice *device, const QString &name);
    void close();
    bool isOpen() const;

    // Reads the next line into `line`. At the end of the file `line` is empty.
    // False only on an error (errorText() says which).
    bool readLine(QString &line);

    bool atEnd() const;
    qint64 position() const; // bytes consumed so far
    qint64 size() const;     // bytes in the file when opened
    QString errorText() const { return error_; }
    QString path() const { return name_; }

private:
    bool fill();
    bool fail(const QString &text);
    bool unchangedSinceOpen();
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
    // A mark inside the file is text; only the one at its start is dropped.
    QStringDecoder utf8_{QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QString error_;
};

} // namespace tarnwick
