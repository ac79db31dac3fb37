/*
 * Writes a log of transferred files and reads it back. Each append() may also add a JSON record to
 * a side file, which keeps the source and the unaltered names that the readable line cannot carry.
 * readTransferLog() joins the two by the text of the log line. open() must succeed before append()
 * can write.
 */
#include "catalogue/TransferLog.h"

#include "catalogue/RegularFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace tarnwick {

namespace {
// Pads to at least the given number of digits: 7 with two digits gives "07".
QString hex(char16_t code, int digits)
{
    return QString::number(code, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString visibleValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A tab counts as a control character but is kept in the log, as it does not break the
        // line.
        if (c == QLatin1Char('\t') || !isControlCharacter(c))
            out += c;
        else
            out += withVisibleControls(QString(c));
    }
    return out;
}
} // namespace

bool isControlCharacter(QChar c)
{
    // Takes in the line and paragraph separators U+2028 and U+2029 too, which are not in the
    // control category.
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
        || c.category() == QChar::Separator_Paragraph;
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), isControlCharacter);
}

QString withVisibleControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isControlCharacter(c))
            out += c;
        else if (c.unicode() <= 0xFF)
            out += QStringLiteral("\\x") + hex(c.unicode(), 2);
        else
            out += QStringLiteral("\\u") + hex(c.unicode(), 4);
    }
    return out;
}

QByteArray transferLogLine(const QString &pathName, const QString &fileName,
                           const QString &description)
{
    // With line feeds made visible, a value cannot split its line: path "pub", file "a", line
    // feed, "b" and description "Tool" give "pub/a\x0Ab  Tool" and the line end.
    return (visibleValue(pathName) + QLatin1Char('/') + visibleValue(fileName) + QStringLiteral("  ")
            + visibleValue(description))
               .toUtf8()
        + "\r\n";
}

bool TransferLog::open()
{
    if (file_.isOpen())
        return true;
    const Outcome opened = openRegularFile(file_, QIODevice::WriteOnly | QIODevice::Append);
    lastError_ = opened.error;
    return opened.ok;
}

QString TransferLog::sourcesPath(const QString &logPath)
{
    return logPath + QStringLiteral(".sources");
}

bool TransferLog::appendSource(const QByteArray &line, const QString &pathName, const QString &fileName,
                               const LoggedSource &source)
{
    QFile sources(sourcesPath(path_));
    const Outcome opened = openRegularFile(sources, QIODevice::WriteOnly | QIODevice::Append);
    if (!opened.ok) {
        lastError_ = opened.error;
        return false;
    }
    // The log's line as written, to find the record again by; the values as stored.
    const QJsonObject record{{QStringLiteral("line"), QString::fromUtf8(line.chopped(2))},
                             {QStringLiteral("source"), source.sourceName},
                             {QStringLiteral("address"), source.internetAddress},
                             {QStringLiteral("path"), pathName},
                             {QStringLiteral("file"), fileName}};
    // Compact JSON escapes line feeds inside values, so each record takes exactly one line and the
    // reader can split at '\n'.
    const QByteArray text = QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n';
    if (sources.write(text) == text.size() && sources.flush())
        return true;
    lastError_ = sources.errorString();
    return false;
}

bool TransferLog::append(const QString &pathName, const QString &fileName,
                         const QString &description, const LoggedSource &source)
{
    if (!file_.isOpen())
        return false;
    const QByteArray line = transferLogLine(pathName, fileName, description);
    // The side record goes first: if the log write then fails, the reader ignores the spare
    // record, as it lists only lines found in the log.
    if (!source.sourceName.isEmpty() && !appendSource(line, pathName, fileName, source))
        return false;
    // Flushed at once: the menu may show the log while the browser is still open.
    if (file_.write(line) == line.size() && file_.flush())
        return true;
    lastError_ = file_.errorString();
    return false;
}

namespace {
// The file's bytes; empty for a file that is not there.
std::optional<QByteArray> readIfThere(const QString &path, QString *error)
{
    QFile file(path);
    // A missing file is no error: a log without a side file still reads, its lines just have no
    // source.
    if (!file.exists())
        return QByteArray();
    const Outcome opened = openRegularFile(file, QIODevice::ReadOnly);
    if (!opened.ok) {
        *error = opened.error;
        return std::nullopt;
    }
    return file.readAll();
}
} // namespace

std::optional<QList<LoggedFile>> readTransferLog(const QString &logPath, QString *error)
{
    const std::optional<QByteArray> log = readIfThere(logPath, error);
    // Read only after the log succeeded, so `error` keeps the first failure. `error` must not be
    // null, as a failure writes to it unchecked.
    const std::optional<QByteArray> sources =
        log ? readIfThere(TransferLog::sourcesPath(logPath), error) : std::nullopt;
    if (!log || !sources)
        return std::nullopt;
    QHash<QString, LoggedFile> recorded;
    for (const QByteArray &text : sources->split('\n')) {
        // Text that is not valid JSON, such as the empty piece after the last '\n', gives an empty
        // object and is dropped below for its empty line.
        const QJsonObject o = QJsonDocument::fromJson(text).object();
        LoggedFile f;
        f.line = o.value(QStringLiteral("line")).toString();
        f.pathName = o.value(QStringLiteral("path")).toString();
        f.fileName = o.value(QStringLiteral("file")).toString();
        f.source = {o.value(QStringLiteral("source")).toString(), o.value(QStringLiteral("address")).toString()};
        if (!f.line.isEmpty())
            recorded.insert(f.line, f);
    }
    QList<LoggedFile> files;
    // A repeated line is listed once, at its first place, but with its last side record, since
    // insert() replaces. Log lines A, B, A with records A from X and A from Y give A from Y, then
    // B.
    QSet<QString> seen;
    for (QByteArray bytes : log->split('\n')) {
        // The stored "line" has no line end, so the '\r' has to go before the lookup.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        const QString line = QString::fromUtf8(bytes);
        if (line.trimmed().isEmpty() || seen.contains(line))
            continue;
        seen.insert(line);
        // A line without a side record gives a default LoggedFile, so its text is set afterwards.
        LoggedFile f = recorded.value(line);
        f.line = line;
        files << f;
    }
    return files;
}

} // namespace tarnwick
