/*
 * Boils libpq's error text down to at most two lines for the user. serverMessage() walks the text
 * line by line and sorts the pieces into two lists: the fault itself, and details made of DETAIL,
 * HINT and tab-led lines. Both lists are filled through addOnce(), so a repeated piece appears
 * once. passwordAdvice() then searches the whole untouched text, and its advice, if any, leads the
 * details.
 */
#include "catalogue/server/PgMessage.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarnwick::pg {

namespace {

QString simplified(const QString &line)
{
    // The label is matched anywhere in the line, because libpq puts its own words before the
    // server's: "connection failed: FATAL:  too many clients" loses only the label.
    static const QRegularExpression severity(QStringLiteral("\\b(?:FATAL|ERROR|PANIC):\\s+"));
    return QString(line).remove(severity).simplified();
}

void addOnce(QStringList &pieces, const QString &piece)
{
    if (!piece.isEmpty() && !pieces.contains(piece))
        pieces << piece;
}

// What the user can do about a refused login; libpq's own words do not say
// where the password is looked for.
QString passwordAdvice(const QString &text)
{
    if (text.contains(QLatin1String("no password supplied")))
        return QStringLiteral("The server asks for a password and none was found: put it in ~/.pgpass "
                              "(a line host:port:database:user:password, mode 0600) or in PGPASSWORD.");
    if (text.contains(QLatin1String("password authentication failed")))
        return QStringLiteral("The server refused the password: check the one in ~/.pgpass or in PGPASSWORD.");
    if (text.contains(QLatin1String("Peer authentication failed")))
        return QStringLiteral("Through its local socket the server lets in only the system user of the same name: "
                              "name its host (host=localhost) to log in with a password.");
    return {};
}

} // namespace

QString serverMessage(const char *libpqMessage)
{
    static const QRegularExpression statementLine(QStringLiteral("^(?:LINE \\d+|QUERY|CONTEXT|STATEMENT):"));
    static const QRegularExpression caretLine(QStringLiteral("^\\s*\\^\\s*$"));
    static const QRegularExpression label(QStringLiteral("^(?:DETAIL|HINT):\\s*"));

    const QString text = QString::fromUtf8(libpqMessage ? libpqMessage : "");
    QStringList main, details;
    QString continued; // tab-led lines go on one sentence
    // True while the lines belong to a quoted statement, so its tab-led continuation lines are
    // dropped and do not land in the details. Blank and caret lines leave it unchanged.
    bool quoting = false;
    auto endContinued = [&] {
        addOnce(details, continued.simplified());
        continued.clear();
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('\t'))) {
            if (!quoting)
                continued += QLatin1Char(' ') + line;
            continue;
        }
        endContinued();
        if (line.trimmed().isEmpty() || caretLine.match(line).hasMatch())
            continue;
        quoting = statementLine.match(line).hasMatch();
        if (quoting)
            continue;
        if (label.match(line).hasMatch())
            addOnce(details, simplified(QString(line).remove(label)));
        else
            addOnce(main, simplified(line));
    }
    // The text may end on a tab-led line, which no later line has closed.
    endContinued();

    const QString advice = passwordAdvice(text);
    if (!advice.isEmpty())
        details.prepend(advice);
    // Two faults give "a; b" on the first line; without a fault the details stand alone, with no
    // leading line break. Null input gives an empty string.
    QString result = main.join(QStringLiteral("; "));
    if (!details.isEmpty())
        result += (result.isEmpty() ? QString() : QStringLiteral("\n")) + details.join(QLatin1Char(' '));
    return result;
}

} // namespace tarnwick::pg
