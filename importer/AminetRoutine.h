#pragma once

#include "LineRoutine.h"

namespace tarnwick {

// Aminet's INDEX and RECENT: "name  dir/sub  size  age description". The
// directory is the category; the age in weeks changes every week, so it is
// not read into the file's key, whose date stays blank.
class AminetRoutine final : public ListingRoutine {
public:
    using ListingRoutine::ListingRoutine;

    bool handleLine(QStringView line) override;
    // Sorted by name, the lines mix the directories: see addFileSorted().
    bool endInput() override { return drainSorted(); }
    bool keepsRows() const override { return true; }
    QString formatName() const override { return QStringLiteral("aminet"); }
};

} // namespace tarnwick
