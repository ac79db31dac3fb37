#pragma once

#include "browser/FindForm.h"

#include <QTest>

namespace findtest {

// True once the answer of the search asked last is shown.
inline bool answered(const tarnwick::FindForm &form)
{
    return QTest::qWaitFor([&form] { return !form.isSearching(); }, 10000);
}

} // namespace findtest
