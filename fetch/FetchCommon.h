/*
 * Builds the results that end a fetch early, and takes the target's lock before one begins. The
 * other helpers start from the plain failure() and change the outcome where it is not Failed, so
 * each result carries a message for the user.
 */
#pragma once

#include "FetchAddress.h"
#include "FetchTypes.h"
#include "TargetLock.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <optional>

namespace tarnwick::fetch::detail {

inline FetchResult failure(const QString &error)
{
    FetchResult r;
    r.outcome = FetchOutcome::Failed;
    r.error = error;
    return r;
}

inline FetchResult failure(const FetchAddress &address, const QString &reason)
{
    // The reason completes a sentence, so it comes without a full stop.
    return failure(QStringLiteral("Could not fetch %1: %2.").arg(address.display(), reason));
}

inline FetchResult cancelled(const FetchAddress &address)
{
    FetchResult r = failure(QStringLiteral("Fetching %1 was cancelled.").arg(address.display()));
    r.outcome = FetchOutcome::Cancelled;
    return r;
}

inline FetchResult busy(const QString &target, const QString &holder)
{
    FetchResult r = failure(QStringLiteral("%1 is being fetched by %2 already.")
                                .arg(QDir::toNativeSeparators(target), holder));
    r.outcome = FetchOutcome::Busy;
    return r;
}

// Takes the target's lock, making its folder when missing (an Import Name
// may name a folder in :cica:, the Downloads folder may be new); a result when
// the fetch cannot go on.
inline std::optional<FetchResult> lockTarget(TargetLock &lock, const FetchAddress &address, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    switch (lock.tryLock()) {
    case TargetLock::Result::Locked:
        return std::nullopt;
    case TargetLock::Result::Busy:
        return busy(target, lock.holder());
    case TargetLock::Result::Failed:
        break;
    }
    // Reached only when the lock could be neither taken nor found held by another.
    return failure(address, QStringLiteral("the lock file %1 cannot be made").arg(QDir::toNativeSeparators(lock.path())));
}

inline QByteArray httpDate(const QDateTime &time)
{
    // HTTP wants English day and month names, hence the C locale, and the time must be in UTC
    // before the literal GMT is added: noon at +02:00 on 1 January 2024 gives "Mon, 01 Jan 2024
    // 10:00:00 GMT".
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}

} // namespace tarnwick::fetch::detail
