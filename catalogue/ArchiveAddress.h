#pragma once

#include <QString>

namespace tarnwick {

// A source's "InterNet Address" names the archive's host, and may go on with
// the directory that the source's listing is relative to:
// "ftp.taygeta.com/pub/Forth". A scheme ("ftp://") is part of the host.
inline qsizetype archiveRootStart(const QString &address)
{
    const qsizetype scheme = address.indexOf(QLatin1String("://"));
    return address.indexOf(u'/', scheme < 0 ? 0 : scheme + 3);
}

// The host part: the whole address when it names no root.
inline QString archiveAddressHost(const QString &address)
{
    const qsizetype at = archiveRootStart(address);
    return at < 0 ? address : address.left(at);
}

// The root, from its "/" on, without a trailing "/"; empty for none.
inline QString archiveAddressRoot(const QString &address)
{
    const qsizetype at = archiveRootStart(address);
    if (at < 0)
        return {};
    QString root = address.mid(at).trimmed();
    while (root.endsWith(u'/'))
        root.chop(1);
    return root;
}

} // namespace tarnwick
