// Texts for and about the server: what a message may say of a connection
// string, and the ARRAY form of a list of values.
#include "catalogue/server/Pg.h"

#include "catalogue/ServerAddress.h"

#include <QStringList>

#include <cstring>

namespace tarnwick {

// Names a connection for messages from five chosen settings, so a password is never shown.
// "host=db port=5433 dbname=files user=reader" gives "database files on db:5433 as reader". Only
// what the string itself sets appears, as PQconninfoParse fills in no defaults.
QString describeConnectionString(const QString &connectionString)
{
    const QByteArray info = connectionString.toUtf8();
    PQconninfoOption *options = PQconninfoParse(info.constData(), nullptr);
    if (!options)
        return QStringLiteral("(a connection string that cannot be read)");
    QString host, port, database, user, service;
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (!option->val)
            continue;
        const QString value = QString::fromUtf8(option->val);
        const QByteArray keyword(option->keyword);
        // A host name wins over hostaddr in either order: it overwrites an address seen before it,
        // and an address seen after it is skipped.
        if (keyword == "host" || (keyword == "hostaddr" && host.isEmpty()))
            host = value;
        else if (keyword == "port")
            port = value;
        else if (keyword == "dbname")
            database = value;
        else if (keyword == "user")
            user = value;
        else if (keyword == "service")
            service = value;
    }
    // The values are copied into QStrings by now; the parsed array is the caller's to free.
    PQconninfoFree(options);
    QStringList parts;
    if (!service.isEmpty())
        parts << QStringLiteral("service %1").arg(service);
    if (!database.isEmpty())
        parts << QStringLiteral("database %1").arg(database);
    if (!host.isEmpty())
        parts << QStringLiteral("on %1").arg(port.isEmpty() ? host : host + QLatin1Char(':') + port);
    else if (!port.isEmpty())
        parts << QStringLiteral("port %1").arg(port);
    if (!user.isEmpty())
        parts << QStringLiteral("as %1").arg(user);
    return parts.isEmpty() ? QStringLiteral("the default server") : parts.join(QLatin1Char(' '));
}

// Rebuilds the string from its parsed settings, leaving the password out and telling of it in
// `hadPassword`.
QString withoutPassword(const QString &connectionString, bool *hadPassword)
{
    *hadPassword = false;
    const QByteArray info = connectionString.toUtf8();
    PQconninfoOption *options = PQconninfoParse(info.constData(), nullptr);
    if (!options)
        return connectionString;
    QStringList parts;
    for (const PQconninfoOption *option = options; option->keyword; ++option) {
        if (!option->val)
            continue;
        if (std::strcmp(option->keyword, "password") == 0) {
            *hadPassword = true;
            continue;
        }
        QString value = QString::fromUtf8(option->val);
        // Backslashes must be doubled before quotes are escaped. a'b becomes a\'b; in the other
        // order the new backslash would be doubled and the quote would end the value.
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts << QStringLiteral("%1='%2'").arg(QString::fromUtf8(option->keyword), value);
    }
    PQconninfoFree(options);
    // Without a password the text comes back exactly as written; the rebuilt form has its settings
    // in libpq's order.
    return *hadPassword ? parts.join(QLatin1Char(' ')) : connectionString;
}

} // namespace tarnwick

namespace tarnwick::pg {

// Quotes every value, so that commas, braces, an empty text or the word NULL are taken as plain
// values. An empty list gives {}.
QByteArray arrayLiteral(const std::vector<QByteArray> &values)
{
    // Two braces, and two quotes and a comma for each value: "a" and "bc" reserve 11 bytes and use
    // 10. Escapes may need more, and the text then grows.
    qsizetype size = 2;
    for (const QByteArray &value : values)
        size += value.size() + 3;
    QByteArray text;
    text.reserve(size);
    text.append('{');
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            text.append(',');
        text.append('"');
        for (const char c : values[i]) {
            if (c == '"' || c == '\\')
                text.append('\\');
            text.append(c);
        }
        text.append('"');
    }
    text.append('}');
    return text;
}

} // namespace tarnwick::pg
