#pragma once

#include "catalogue/Aliases.h"

#include <QString>

namespace tarnwick {

// What Find says when the catalogue holds no file at all: that it is empty
// and how to fill it. Empty when it holds files, or cannot be read (the
// search says why then).
QString emptyCatalogueAnswer(const Aliases &aliases);

} // namespace tarnwick
