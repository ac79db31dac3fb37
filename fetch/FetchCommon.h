#pragma once

#include "FetchAddress.h"
#include "FetchTypes.h"

#include <QDir>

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

inline QString lockFailure(const QString &lockPath)
{
    return QStringLiteral("the lock file %1 cannot be made").arg(QDir::toNativeSeparators(lockPath));
}

} // namespace tarnwick::fetch::detail
