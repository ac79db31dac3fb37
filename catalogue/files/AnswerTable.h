#pragma once

#include "catalogue/AnswerBuild.h"
#include "catalogue/files/Catalogue.h"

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

// The answer table ":PRIV:tarnset", TARNSET.DB in :priv:, attached to the
// catalogue's connection as schema "answer". Each report deletes it and
// builds it anew from the join of SOURCE, CTGRY and FILES; the rows are
// stored in the report's sort order, so reading by row number reads sorted.
class AnswerTable {
public:
    explicit AnswerTable(Catalogue &catalogue);
    ~AnswerTable();
    AnswerTable(const AnswerTable &) = delete;
    AnswerTable &operator=(const AnswerTable &) = delete;

    QString path() const;

    // Deletes the table file with any journal a crash left beside it. True
    // when no answer table remains.
    bool remove();

    using BuildResult = AnswerBuild;
    // Runs the report query into a new answer table. The catalogue must have
    // SOURCE, CTGRY and FILES open. On failure no answer table is left behind.
    BuildResult build(const QString &sourceName, const QString &categoryName,
                      ReportSelection selection);

    // The rows to store, in the report's order, each handed to `add`; false
    // when they could not be read (`why` says why).
    using RowSource = std::function<bool(const std::function<bool(const AnswerRow &)> &add, QString *why)>;
    // Builds a new answer table of the rows `rows` gives (the report query
    // of a catalogue on a server). On failure no answer table is left behind.
    BuildResult fill(const RowSource &rows);

    // Attaches an existing answer table for reading; false when there is none
    // or it is not a readable answer table.
    bool open();
    bool isOpen() const { return attached_; }
    void close();

    std::optional<qint64> count();

    // Calls `visit` for each row from row number `first` on, in sort order,
    // until it returns false. Rows are read one at a time from the file.
    bool read(qint64 first, const std::function<bool(const AnswerRow &)> &visit);

    // Why the last operation failed; each one clears it first.
    QString lastError() const { return lastError_; }

private:
    bool attach(const char *mode);
    void detach();

    Catalogue &cat_;
    bool attached_ = false;
    QString lastError_;
};

} // namespace tarnwick
