#pragma once

#include "catalogue/AnswerBuild.h"

#include <QByteArray>

namespace tarnwick {

// How a store's SQL names the report's tables and its two parameters (the
// source's name, then the category's).
struct ReportDialect {
    const char *sourceTable;
    const char *categoryTable;
    const char *filesTable;
    const char *sourceParameter;
    const char *categoryParameter;
};

// The report's query, one text for every store: the rows of one category of
// one source, with the columns of AnswerRow in its order (from the source's
// description on), in the order the report prints them. Every text compares
// by byte.
QByteArray reportQuery(ReportSelection selection, const ReportDialect &dialect);

} // namespace tarnwick
