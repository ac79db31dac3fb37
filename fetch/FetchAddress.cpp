/*
 * Sorts an address into one that can be fetched or one error message, all in the constructor. The
 * encoded form, which keeps no password, is filled only when every check passes.
 */
#include "FetchAddress.h"

#include <QUrl>

namespace tarnwick::fetch {

FetchAddress::FetchAddress(const QString &url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    display_ = u.isValid() ? u.toDisplayString(QUrl::RemovePassword) : QStringLiteral("“%1”").arg(url.trimmed());
    const QString scheme = u.scheme().toLower();
    ftp_ = scheme == QLatin1String("ftp");
    const bool known = scheme == QLatin1String("http") || scheme == QLatin1String("https") || ftp_;
    if (u.isValid() && !scheme.isEmpty() && !known) {
        error_ = QStringLiteral("Cannot fetch %1: only http, https and ftp addresses can be fetched.").arg(display_);
    } else if (!u.isValid() || u.host().isEmpty()) {
        // The text itself may hold a password: name it only when it has no '@'.
        if (url.contains(QLatin1Char('@')))
            display_ = QStringLiteral("the address given");
        error_ = QStringLiteral("Cannot fetch %1: it is not a valid address.").arg(display_);
    } else if (!u.password().isEmpty()) {
        error_ = QStringLiteral("Cannot fetch %1: the address holds a password; "
                                "give FTP passwords in ~/.netrc instead.")
                     .arg(display_);
    } else {
        encoded_ = u.toEncoded();
    }
}

} // namespace tarnwick::fetch
