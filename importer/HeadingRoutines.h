#pragma once

#include "LineRoutine.h"

#include <memory>

namespace tarnwick {

// The line and heading routines of the early archives' indexes: "1" and "2"
// read "** Index of ..." headings and "name YYMMDD description" lines; "3" to
// "6" read every line and add nothing.
class HeadingRoutines final : public LineRoutine {
public:
    HeadingRoutines(CatalogueWriter &writer, const ListingContext &context, QString routine);
    ~HeadingRoutines() override;

    bool handleLine(QStringView line) override;

    // Parser state, for tests.
    QString headingString() const;
    bool headingFound() const;
    bool spaceFound() const;
    QString activePathName() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tarnwick
