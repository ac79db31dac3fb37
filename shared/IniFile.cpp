#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

#include <optional>

namespace tarnwick {

namespace {

// The file as lines without their ends; values are kept as their exact bytes.
struct IniText {
    QByteArray bom;
    QByteArray eol = "\n";
    QList<QByteArray> lines;
};

constexpr char utf8Bom[] = "\xEF\xBB\xBF";

IniText parse(const QByteArray &data)
{
    IniText ini;
    QByteArray body = data;
    if (body.startsWith(utf8Bom)) {
        ini.bom = utf8Bom;
        body.remove(0, 3);
    }
    if (body.contains("\r\n"))
        ini.eol = "\r\n";
    ini.lines = body.split('\n');
    if (!ini.lines.isEmpty() && ini.lines.constLast().isEmpty())
        ini.lines.removeLast();
    for (QByteArray &line : ini.lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return ini;
}

bool sameName(const QByteArray &bytes, const QString &name)
{
    return QString::fromUtf8(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

// The section a header line opens, or nothing when the line is no header.
std::optional<QByteArray> sectionOf(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The key of a "key=value" line; comments and other lines have none.
std::optional<QByteArray> keyOf(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#'))
        return std::nullopt;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    return line.left(eq).trimmed();
}

QByteArray valueOf(const QByteArray &line)
{
    return line.mid(line.indexOf('=') + 1);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool validName(const QString &name, const QString &forbidden)
{
    if (name.trimmed().isEmpty() || name.trimmed() != name || hasLineBreak(name))
        return false;
    for (const QChar c : forbidden) {
        if (name.contains(c))
            return false;
    }
    return true;
}

} // namespace

QString readIniKey(const QString &fileName, const QString &section, const QString &key)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const IniText ini = parse(file.readAll());
    bool inSection = false;
    for (const QByteArray &line : ini.lines) {
        if (const auto name = sectionOf(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (const auto k = keyOf(line); k && sameName(*k, key))
            return QString::fromUtf8(valueOf(line));
    }
    return {};
}

bool writeIniKey(const QString &fileName, const QString &section, const QString &key,
                 const QString &value)
{
    // A line break would end the value early and turn its rest into other keys.
    if (fileName.isEmpty() || !validName(section, QStringLiteral("[]")) || !validName(key, QStringLiteral("=[;#"))
        || hasLineBreak(value))
        return false;

    IniText ini;
    QFile existing(fileName);
    if (existing.exists()) {
        // A file that cannot be read is never replaced by one that lacks its other keys.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        ini = parse(existing.readAll());
        existing.close();
    }

    const QByteArray entry = key.toUtf8() + '=' + value.toUtf8();
    bool inSection = false;
    bool written = false;
    qsizetype sectionEnd = -1; // after the last non-blank line of the section
    for (qsizetype i = 0; i < ini.lines.size();) {
        const QByteArray &line = ini.lines[i];
        if (const auto name = sectionOf(line)) {
            inSection = sameName(*name, section);
            if (inSection && sectionEnd < 0)
                sectionEnd = i + 1;
            ++i;
            continue;
        }
        if (inSection) {
            if (const auto k = keyOf(line); k && sameName(*k, key)) {
                if (written) { // each key once
                    ini.lines.removeAt(i);
                    continue;
                }
                ini.lines[i] = entry;
                written = true;
            }
            if (!line.trimmed().isEmpty())
                sectionEnd = i + 1;
        }
        ++i;
    }
    if (!written) {
        if (sectionEnd >= 0) {
            ini.lines.insert(sectionEnd, entry);
        } else {
            if (!ini.lines.isEmpty() && !ini.lines.constLast().trimmed().isEmpty())
                ini.lines.append(QByteArray());
            ini.lines.append('[' + section.toUtf8() + ']');
            ini.lines.append(entry);
        }
    }

    QByteArray out = ini.bom;
    for (const QByteArray &line : std::as_const(ini.lines))
        out += line + ini.eol;

    // The new text replaces the old one only once it is completely on disk.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(out) != out.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tarnwick
