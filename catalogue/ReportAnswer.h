#pragma once

#include "catalogue/AnswerBuild.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace tarnwick {

// One row of the answer table, in the field order of TARNSET.DB.
struct AnswerRow {
    qint64 row = 0; // 1-based place in the report's sort order
    QString sourceDescription;
    QString categoryName;
    QString pathName;
    QDate date; // invalid when blank
    QString fileName;
    std::optional<int> seenInLastUpload; // empty when blank
    QString description;
};

// The report's answer table ":PRIV:tarnset", TARNSET.DB in :priv:, whichever
// store holds the catalogue (CatalogueStore::newAnswer() gives it). Each
// report deletes it and builds it anew from the join of SOURCE, CTGRY and
// FILES; the rows are stored in the report's sort order, so reading by row
// number reads sorted. Each operation clears lastError() first and sets it
// when it fails.
class ReportAnswer {
public:
    virtual ~ReportAnswer() = default;

    virtual QString path() const = 0;

    // Deletes the table file with any journal a crash left beside it. True
    // when no answer table remains.
    virtual bool remove() = 0;

    // Runs the report query of the category into a new answer table. The
    // store must have SOURCE, CTGRY and FILES open. On failure no answer
    // table is left behind.
    virtual AnswerBuild build(const QString &sourceName, const QString &categoryName,
                              ReportSelection selection) = 0;

    // The same, returning once the first rows can be read (or the build has
    // ended); the rest are added meanwhile where the store can (the table
    // files, on a thread of their own), else all at once as build() does.
    // Until finish(), read() waits for rows not added yet and count() for
    // the count, which the store knows long before the last row.
    virtual AnswerBuild begin(const QString &sourceName, const QString &categoryName,
                              ReportSelection selection)
    {
        return build(sourceName, categoryName, selection);
    }
    // Rows are still being added.
    virtual bool isBuilding() const { return false; }
    // How many rows read() gives without waiting: all of them once the
    // build has ended.
    virtual qint64 rowsReady() { return count().value_or(0); }
    // The count if it is known without waiting for the build.
    virtual std::optional<qint64> knownCount() { return count(); }
    // Waits for the build to end, or stops it first when `stop`, and tells
    // how it ended. An answer that failed or stopped leaves no table.
    virtual AnswerBuild finish(bool stop)
    {
        (void)stop;
        return AnswerBuild::Built;
    }

    // Opens an existing answer table for reading; false when there is none
    // or it is not a readable answer table.
    virtual bool open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    virtual std::optional<qint64> count() = 0;

    // Calls `visit` for each row from row number `first` on, in sort order,
    // until it returns false. Rows are read one at a time from the file.
    // While the table is built, rows are read as they are added; false,
    // with lastError(), when the build ends before them.
    virtual bool read(qint64 first, const std::function<bool(const AnswerRow &)> &visit) = 0;

    virtual QString lastError() const = 0;
};

// A report's rows read from a store that the answer table's own connection
// cannot join (a catalogue on a server), in the report's order.
class ReportRows {
public:
    virtual ~ReportRows() = default;

    // Hands each row of the category's report to `add` until it returns
    // false; false, with lastError() saying why, when they cannot be read.
    virtual bool read(const QString &sourceName, const QString &categoryName, ReportSelection selection,
                      const std::function<bool(const AnswerRow &)> &add) = 0;
    virtual QString lastError() const = 0;
};

} // namespace tarnwick
