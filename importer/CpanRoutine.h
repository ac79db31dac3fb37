#pragma once

#include "LineRoutine.h"

#include "HashSlots.h"

#include <list>

namespace tarnwick {

// CPAN's 02packages.details.txt: a header of "Key: value" lines, then
// "Package::Name  version  A/AU/AUTHOR/Dist-1.00.tar.gz" a line. The
// distribution file is the file, its directory under authors/id/ the
// category, the packages it provides with their versions its description.
// A distribution's packages may lie far apart in the list (it is sorted by
// package), so distributions wait in memory until the end of the list; past
// maxWaiting, the one touched longest ago is written, and packages of it
// that come later are not added to its description.
class CpanRoutine final : public ListingRoutine {
public:
    using ListingRoutine::ListingRoutine;

    static constexpr qsizetype maxWaiting = 20000;

    bool handleLine(QStringView line) override;
    bool endInput() override;
    bool keepsRows() const override { return true; }
    QString formatName() const override { return QStringLiteral("cpan"); }

private:
    struct Distribution {
        QString file; // as the list names it: A/AU/AUTHOR/Dist-1.00.tar.gz
        size_t hash;  // of file
        QString packages;
    };
    bool write(Distribution dist);

    bool headerDone_ = false;
    std::list<Distribution> waiting_; // touched longest ago first
    HashSlots<std::list<Distribution>::iterator> byFile_; // by the hash of file
    // Hashes of the distributions written before the end: a hash in common
    // at worst leaves a package out of a description. A QSet: at a million
    // distributions it holds them in less memory than the flat slots.
    QSet<size_t> written_;
};

} // namespace tarnwick
