#pragma once

#include <QFile>
#include <QString>

namespace tarnwick {

// True for a character that no command line or text line can carry as it
// is: NUL and the other control characters, and the Unicode line and
// paragraph separators. A tab counts too.
bool isControlCharacter(QChar c);
bool hasControlCharacter(const QString &text);

// The text with each control character written visibly as \xHH (\uHHHH above
// U+00FF), so it shows in a box or a log line without breaking it.
QString withVisibleControls(const QString &text);

// One download list line: path, "/", file name, two blanks, description, CR LF.
// A control character inside a value is written visibly (see above): a line
// break in a name never splits the list's lines, and every other character
// stays as stored. A tab is kept; it breaks no line.
QByteArray transferLogLine(const QString &pathName, const QString &fileName,
                           const QString &description);

// The transfer log, opened for appending so earlier visits' lines stay.
class TransferLog {
public:
    explicit TransferLog(const QString &path) : path_(path), file_(path) {}
    // False, with lastError() saying why, when the log cannot be opened; a FIFO,
    // socket, device or folder in its place is refused without waiting.
    bool open();
    bool isOpen() const { return file_.isOpen(); }
    bool append(const QString &pathName, const QString &fileName, const QString &description);
    void close() { file_.close(); }
    QString path() const { return path_; }
    QString lastError() const { return lastError_; }

private:
    QString path_;
    QFile file_;
    QString lastError_;
};

} // namespace tarnwick
