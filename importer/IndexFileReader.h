#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringDecoder>

namespace tarnwick {

// Reads an index file line by line. A line ends at LF; a CR before it is not
// part of the line; the last line needs no line end. Each line is decoded as
// UTF-8 when it is valid UTF-8 and as Latin-1 otherwise, so no byte is lost.
// NUL and other control bytes stay in the line; lines may be of any length.
class IndexFileReader {
public:
    // False, with errorText(), when the file cannot be opened for reading
    // (missing, no permission, a directory).
    bool open(const QString &path);
    // Reads from a device the caller keeps open and alive (tests use it to
    // make reads fail part way). `name` stands for the path in errorText().
    bool open(QIODevice *device, const QString &name);
    void close();
    bool isOpen() const;

    // Reads the next line into `line`. At the end of the file `line` is empty.
    // False only on a read error (errorText() says which).
    bool readLine(QString &line);

    bool atEnd() const;
    qint64 position() const; // bytes consumed so far
    qint64 size() const;     // bytes in the file when opened
    QString errorText() const { return error_; }
    QString path() const { return name_; }

private:
    bool fill();
    void decode(const char *data, qsizetype size, QString &line);

    QFile file_;
    QIODevice *device_ = nullptr;
    QString name_;
    qint64 size_ = 0;
    qint64 position_ = 0;
    QByteArray buffer_;
    qsizetype start_ = 0; // first unconsumed byte of buffer_
    bool eof_ = false;
    bool failed_ = false;
    QStringDecoder utf8_{QStringDecoder::Utf8,
                          QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    QString error_;
};

} // namespace tarnwick
