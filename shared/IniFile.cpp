/*
 * Reads, edits and writes INI files without disturbing what it was not asked to change. The bytes
 * are cut into lines that keep their own line ends; lookups and edits parse those lines anew each
 * time, so the lines are the only state beside the byte order mark and the line end for added
 * ones. Text goes from readIniFile() through setValue() to writeIniFile(), which first asks
 * iniWriteProblem() whether the file may be replaced; writeIniKey() runs that whole path for a
 * single key.
 */
#include "shared/IniFile.h"

#include "catalogue/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarnwick {

namespace {

constexpr char utf8Bom[] = "\xEF\xBB\xBF";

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
    // Blanks inside the brackets and anything after the first "]" are ignored: "[ Aliases ] x"
    // gives "Aliases".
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
    // A line such as "=x" yields an empty key rather than none, so foreignLine() has to check for
    // that.
    return line.left(eq).trimmed();
}

// Needs a line in which keyOf() found a key. Blanks stay, and only the first "=" cuts: "a = b=c"
// gives " b=c".
QByteArray valueOf(const QByteArray &line)
{
    return line.mid(line.indexOf('=') + 1);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// keyOf() and sectionOf() trim what they find, so a name with outer blanks could be written but
// never found again; it is refused.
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

IniText::IniText(const QByteArray &bytes)
{
    qsizetype start = 0;
    // The mark is set aside, else the first line would not start with "[" and its section would be
    // missed.
    if (bytes.startsWith(utf8Bom)) {
        bom_ = utf8Bom;
        start = 3;
    }
    bool eolSeen = false;
    // A line ends at LF, CR LF, or a lone CR (old Macintosh files).
    for (qsizetype i = start; i < bytes.size();) {
        qsizetype stop = i;
        while (stop < bytes.size() && bytes[stop] != '\n' && bytes[stop] != '\r')
            ++stop;
        Line line{bytes.mid(i, stop - i), {}};
        if (stop < bytes.size()) {
            // CR LF must count as one end; taken apart it would make an extra empty line. The
            // bytes "a", CR, LF, "b" give a line "a" with a two-byte end and a line "b" with none,
            // so only the last line can lack an end.
            const bool crLf = bytes[stop] == '\r' && stop + 1 < bytes.size() && bytes[stop + 1] == '\n';
            const qsizetype endLength = crLf ? 2 : 1;
            line.end = bytes.mid(stop, endLength);
            stop += endLength;
            if (!eolSeen) {
                eol_ = line.end;
                eolSeen = true;
            }
        }
        lines_.append(line);
        i = stop;
    }
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    bool inSection = false;
    for (const Line &line : lines_) {
        if (const auto name = sectionOf(line.text)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        if (const auto k = keyOf(line.text); k && sameName(*k, key))
            return QString::fromUtf8(valueOf(line.text));
    }
    return std::nullopt;
}

bool IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    // A line break would end the value early and turn its rest into other keys.
    if (!validName(section, QStringLiteral("[]")) || !validName(key, QStringLiteral("=[;#"))
        || hasLineBreak(value))
        return false;

    const QByteArray encoded = value.toUtf8();
    bool inSection = false;
    bool written = false;
    qsizetype sectionEnd = -1; // after the last non-blank line of the section
    for (qsizetype i = 0; i < lines_.size();) {
        const QByteArray &text = lines_[i].text;
        if (const auto name = sectionOf(text)) {
            inSection = sameName(*name, section);
            // A section with nothing but its header still gets a place for the key, right below
            // it.
            if (inSection && sectionEnd < 0)
                sectionEnd = i + 1;
            ++i;
            continue;
        }
        if (inSection) {
            if (const auto k = keyOf(text); k && sameName(*k, key)) {
                if (written) { // each key once
                    // The next line moves to index i, so i is not advanced; text refers to the
                    // removed line and must not be used after this.
                    lines_.removeAt(i);
                    continue;
                }
                // The key keeps its own spelling; only the value changes.
                lines_[i].text = text.left(text.indexOf('=') + 1) + encoded;
                written = true;
            }
            // Blank lines do not move the mark, so a new key lands above the gap before the next
            // section.
            if (!text.trimmed().isEmpty())
                sectionEnd = i + 1;
        }
        ++i;
    }
    if (written)
        return true;

    // Inserts a line and first gives the line above an end if it has none; otherwise "x=1" at the
    // end of a file and a new "y=2" would run together as "x=1y=2".
    const auto insert = [this](qsizetype at, const QByteArray &text) {
        if (at > 0 && lines_[at - 1].end.isEmpty())
            lines_[at - 1].end = eol_;
        lines_.insert(at, Line{text, eol_});
    };
    const QByteArray entry = key.toUtf8() + '=' + encoded;
    if (sectionEnd >= 0) {
        insert(sectionEnd, entry);
        return true;
    }
    if (!lines_.isEmpty() && !lines_.constLast().text.trimmed().isEmpty())
        insert(lines_.size(), QByteArray());
    insert(lines_.size(), '[' + section.toUtf8() + ']');
    insert(lines_.size(), entry);
    return true;
}

QByteArray IniText::bytes() const
{
    QByteArray out = bom_;
    for (const Line &line : lines_)
        out += line.text + line.end;
    return out;
}

std::optional<int> IniText::foreignLine() const
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QByteArray &text = lines_[i].text;
        const QByteArray t = text.trimmed();
        if (t.isEmpty() || t.startsWith(';') || t.startsWith('#') || sectionOf(text))
            continue;
        if (const auto key = keyOf(text); key && !key->isEmpty())
            continue;
        return int(i + 1);
    }
    return std::nullopt;
}

IniRead readIniFile(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty())
        return {std::nullopt, QStringLiteral("No file name.")};
    // A missing file counts as an empty text, so a key can be added to it and the file then made
    // by the write. If notRegularFile() has a complaint, openRegularFile() below decides instead.
    if (!file.exists() && notRegularFile(fileName).isEmpty())
        return {IniText(), {}};
    if (const Outcome opened = openRegularFile(file, QIODevice::ReadOnly); !opened)
        return {std::nullopt, opened.error};
    return {IniText(file.readAll()), {}};
}

namespace {
// "" unless `fileName` is a link that leads out of its own folder.
QString linkOutOfFolder(const QString &fileName)
{
    const QFileInfo link(fileName);
    if (!link.isSymLink())
        return {};
    // All links of a chain followed where it ends in a file; else the name
    // the file would be made under.
    QString target = link.canonicalFilePath();
    // An empty canonical path means the link leads to nothing yet; the folder of its target is
    // resolved instead, as that is where a write would make the file.
    if (target.isEmpty()) {
        const QFileInfo made(link.symLinkTarget());
        const QString where = QDir(made.absolutePath()).canonicalPath();
        target = where.isEmpty() ? made.absoluteFilePath() : where + QLatin1Char('/') + made.fileName();
    }
    // Both sides are canonical, so links in the folder's own path do not matter. The added slash
    // keeps "/a/conf2/x.ini" from passing as inside "/a/conf".
    const QString folder = QDir(link.absolutePath()).canonicalPath();
    if (!folder.isEmpty() && target.startsWith(folder + QLatin1Char('/')))
        return {};
    return QStringLiteral("%1 is a link to %2, outside the folder %3, and no file is written "
                          "through such a link.")
        .arg(fileName, target, link.absolutePath());
}
} // namespace

QString iniWriteProblem(const QString &fileName, const IniText &text)
{
    if (QString odd = notRegularFile(fileName); !odd.isEmpty())
        return odd;
    if (QString link = linkOutOfFolder(fileName); !link.isEmpty())
        return link;
    if (const std::optional<int> line = text.foreignLine())
        return QStringLiteral("%1 is not an INI file (line %2 is neither a [section], a key=value "
                              "line nor a comment), and nothing is added to it.")
            .arg(fileName)
            .arg(*line);
    return {};
}

Outcome writeIniFile(const QString &fileName, const IniText &text)
{
    if (const QString problem = iniWriteProblem(fileName, text); !problem.isEmpty())
        return Outcome::failure(problem);
    const QByteArray out = text.bytes();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
        const QString why = QStringLiteral("%1: %2").arg(fileName, file.errorString());
        file.cancelWriting();
        return Outcome::failure(why);
    }
    if (!file.commit())
        return Outcome::failure(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    return Outcome::success();
}

QString readIniKey(const QString &fileName, const QString &section, const QString &key)
{
    const std::optional<IniText> ini = readIniFile(fileName).text;
    return ini ? ini->value(section, key).value_or(QString()) : QString();
}

bool writeIniKey(const QString &fileName, const QString &section, const QString &key,
                 const QString &value)
{
    // A file that cannot be read is never replaced by one that lacks its other keys.
    std::optional<IniText> ini = readIniFile(fileName).text;
    // Each step runs only if the one before succeeded, so a name or value that setValue() refuses
    // leaves the file untouched.
    return ini && ini->setValue(section, key, value) && writeIniFile(fileName, *ini).ok;
}

} // namespace tarnwick
