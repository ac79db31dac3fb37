#include "catalogue/TransferLog.h"

#include "catalogue/RegularFile.h"

#include <algorithm>

namespace tarnwick {

namespace {
QString hex(char16_t code, int digits)
{
    return QString::number(code, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString visibleValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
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

bool TransferLog::append(const QString &pathName, const QString &fileName,
                         const QString &description)
{
    if (!file_.isOpen())
        return false;
    const QByteArray line = transferLogLine(pathName, fileName, description);
    // Flushed at once: the menu may show the log while the browser is still open.
    if (file_.write(line) == line.size() && file_.flush())
        return true;
    lastError_ = file_.errorString();
    return false;
}

} // namespace tarnwick
