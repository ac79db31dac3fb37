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
    // The store's keys (one source to a name, one path to a category, one
    // file to a date and name in a path) already make every row distinct,
    // so the rows need no folding, which would cost a second sort.
    bool rowsDistinctByKeys;
};

// The report's query, one text for every store: the rows of one category of
// one source, with the columns of AnswerRow in its order (from the source's
// description on), in the order the report prints them. Every text compares
// by byte.
QByteArray reportQuery(ReportSelection selection, const ReportDialect &dialect);

// How many rows reportQuery() gives, with the same parameters. Only for a
// dialect whose rows are distinct by its keys.
QByteArray reportCountQuery(ReportSelection selection, const ReportDialect &dialect);

} // namespace tarnwick
