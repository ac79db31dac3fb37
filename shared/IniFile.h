#pragma once

#include "catalogue/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

// An INI file's text kept line by line as it was written, each line with its
// own line end. A value is every byte after the first "=" of its line, with
// nothing unquoted, unescaped or split; a line that begins with ";" or "#" is
// a comment; other lines without "=" are kept and ignored. Section and key
// names match without regard to letter case.
class IniText {
public:
    IniText() = default;
    explicit IniText(const QByteArray &bytes);

    // The value of the first `key` line of the section; nullopt when the
    // section or the key is missing.
    std::optional<QString> value(const QString &section, const QString &key) const;

    // Replaces the key's value (a repeated key is kept once), or adds the key
    // after the last line of its section, or the section at the end. Every
    // other line stays byte for byte. False, and nothing changed, for a name
    // or value the format cannot hold (a line break, a bracket in a section).
    bool setValue(const QString &section, const QString &key, const QString &value);

    QByteArray bytes() const;

    // The number (from 1) of the first line that is none of what an INI file
    // holds: blank, a comment, a [section] or a key=value line. A file with
    // one is some other kind of file (a link may lead anywhere), and keys
    // added to it would damage it.
    std::optional<int> foreignLine() const;

private:
    struct Line {
        QByteArray text;
        QByteArray end; // "\n", "\r\n", "\r", or "" on a last line without one
    };
    QByteArray bom_;
    QByteArray eol_ = "\n"; // for added lines: the file's first line end
    QList<Line> lines_;
};

// The file's text. A file that does not exist gives an empty text; one that
// exists but cannot be read, or is no regular file (it is never waited on),
// gives none, with `error` saying why.
struct IniRead {
    std::optional<IniText> text;
    QString error;
};
IniRead readIniFile(const QString &fileName);

// Replaces the file's contents once the new text is wholly on disk. A link
// is followed only to a file within the link's own folder (or below it): one
// that leads out of it is left alone, as is a text with a foreign line.
// Never creates the file's directory, never replaces a FIFO, socket, device
// or folder.
Outcome writeIniFile(const QString &fileName, const IniText &text);

// Why writeIniFile would refuse to write `text` to the file, "" when it would not.
QString iniWriteProblem(const QString &fileName, const IniText &text);

// The key's value, or "" when the file, the section or the key does not exist.
QString readIniKey(const QString &fileName, const QString &section, const QString &key);

// Creates the file (never its directory), adds the section or key when
// missing, replaces the value, leaves every other line as it was. False when
// the file cannot be written, or may not be (see writeIniFile).
bool writeIniKey(const QString &fileName, const QString &section, const QString &key,
                 const QString &value);

} // namespace tarnwick
