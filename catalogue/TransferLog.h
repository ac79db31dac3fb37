#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <optional>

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

// Where a line of the log came from, for downloading it later: the log's
// lines name only a path and a file.
struct LoggedSource {
    QString sourceName;
    QString internetAddress;
};

// The transfer log, opened for appending so earlier visits' lines stay.
// Beside it, in sourcesPath(), a record of each line's source (one JSON
// object a line), so the log itself keeps its plain form.
class TransferLog {
public:
    explicit TransferLog(const QString &path) : path_(path), file_(path) {}
    // False, with lastError() saying why, when the log cannot be opened; a FIFO,
    // socket, device or folder in its place is refused without waiting.
    bool open();
    bool isOpen() const { return file_.isOpen(); }
    // With a source, its record goes beside the log first, so a line on the
    // log never lacks one that was given.
    bool append(const QString &pathName, const QString &fileName, const QString &description,
                const LoggedSource &source = {});
    void close() { file_.close(); }
    QString path() const { return path_; }
    QString lastError() const { return lastError_; }

    static QString sourcesPath(const QString &logPath);

private:
    bool appendSource(const QByteArray &line, const QString &pathName, const QString &fileName,
                      const LoggedSource &source);

    QString path_;
    QFile file_;
    QString lastError_;
};

// A line of the transfer log with what its record says of it; the path,
// file and source are blank for a line without one (written by hand, or
// before lines had records).
struct LoggedFile {
    QString line;
    QString pathName;
    QString fileName;
    LoggedSource source;
};

// The log's lines, each once, in the log's order (a line removed from the log
// is gone, whatever its record says). No log: no lines. Nullopt, with
// `error` set, when the log or its record cannot be read.
std::optional<QList<LoggedFile>> readTransferLog(const QString &logPath, QString *error);

} // namespace tarnwick
