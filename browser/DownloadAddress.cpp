/*
 * Turns a catalogue entry into the URL to fetch and the local name to save under; both functions
 * return an empty string for input they cannot use.
 */
#include "DownloadAddress.h"

#include "catalogue/ArchiveAddress.h"

#include <QUrl>

#include <algorithm>

namespace tarnwick {

QString downloadUrl(const QString &address, const QString &pathName, const QString &fileName)
{
    const QString trimmed = address.trimmed();
    const qsizetype schemeEnd = trimmed.indexOf(QLatin1String("://"));
    // The catalogue's archives are FTP archives unless the address says otherwise.
    const QString scheme = schemeEnd < 0 ? QStringLiteral("ftp") : trimmed.left(schemeEnd).toLower();
    const QString host = archiveAddressHost(schemeEnd < 0 ? trimmed : trimmed.mid(schemeEnd + 3));
    QString path = pathName + QLatin1Char('/') + fileName;
    // QUrl rejects a relative path after a host.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QUrl url;
    url.setScheme(scheme);
    url.setAuthority(host);
    // DecodedMode takes "%" literally: "a%20b" goes out as "a%2520b".
    url.setPath(path, QUrl::DecodedMode);
    return url.isValid() && !url.host().isEmpty() ? url.toString(QUrl::FullyEncoded) : QString();
}

QString downloadFileName(const QString &fileName)
{
    // Archives of DOS and Windows files may separate folders with "\".
    const qsizetype slash = std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\'));
    // Without a separator slash is -1, so mid(0) keeps the whole name.
    const QString last = fileName.mid(slash + 1);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return {};
    return last;
}

} // namespace tarnwick
