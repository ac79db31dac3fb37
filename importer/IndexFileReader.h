#pragma once

#include <QFile>
#include <QString>

namespace tarnwick {

// Reads an index file line by line. A line ends at LF; a CR before it is not
// part of the line; the last line needs no line end. Each line is decoded as
// UTF-8 when it is valid UTF-8 and as Latin-1 otherwise, so no byte is lost.
class IndexFileReader {
public:
    // False, with errorText(), when the file cannot be opened for reading
    // (missing, no permission, a directory).
    bool open(const QString &path);
    void close();
    bool isOpen() const;

    // Reads the next line into `line`. At the end of the file `line` is empty.
    // False only on a read error (errorText() says which).
    bool readLine(QString &line);

    bool atEnd() const;
    qint64 position() const; // bytes consumed so far
    qint64 size() const;     // bytes in the file when opened
    QString errorText() const { return error_; }
    QString path() const { return file_.fileName(); }

private:
    QFile file_;
    qint64 size_ = 0;
    QString error_;
};

} // namespace tarnwick
