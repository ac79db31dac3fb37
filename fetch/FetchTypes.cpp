/*
 * Turns a file's validators into compact JSON text and back. Unknown values are left out when
 * writing, and come back as an empty etag, an invalid time or a size of -1.
 */
#include "FetchTypes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tarnwick::fetch {

QString Validators::toText() const
{
    QJsonObject o;
    if (!etag.isEmpty())
        o.insert(QStringLiteral("etag"), etag);
    if (lastModified.isValid())
        o.insert(QStringLiteral("modified"), lastModified.toUTC().toString(Qt::ISODate));
    // Written as a string, since a JSON number read as a double is exact only up to 2^53.
    if (size >= 0)
        o.insert(QStringLiteral("size"), QString::number(size));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Validators Validators::fromText(const QString &text)
{
    // Text that is not JSON gives an empty object, and so validators with nothing known.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    Validators v;
    v.etag = o.value(QStringLiteral("etag")).toString();
    v.lastModified = QDateTime::fromString(o.value(QStringLiteral("modified")).toString(), Qt::ISODate);
    bool ok = false;
    const qint64 size = o.value(QStringLiteral("size")).toString().toLongLong(&ok);
    v.size = ok && size >= 0 ? size : -1;
    return v;
}

QString userAgent()
{
    return QStringLiteral("Tarnwick/" TARNWICK_VERSION);
}

} // namespace tarnwick::fetch
