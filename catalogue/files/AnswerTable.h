#pragma once

#include "catalogue/ReportAnswer.h"
#include "catalogue/files/TableFilesCatalogue.h"

#include <QString>

#include <algorithm>
#include <atomic>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class AnswerBuilder;

// The answer table in :priv:, attached to a table files' connection as
// schema "answer". Its rows come from the join of the connection's own
// SOURCE, CTGRY and FILES, or, for a catalogue on a server, from the rows
// the server reads (the table then has a connection of its own).
class AnswerTable final : public ReportAnswer {
public:
    explicit AnswerTable(TableFilesCatalogue &catalogue);
    AnswerTable(const Aliases &aliases, ReportRows &rows);
    ~AnswerTable() override;
    AnswerTable(const AnswerTable &) = delete;
    AnswerTable &operator=(const AnswerTable &) = delete;

    QString path() const override;
    bool remove() override;

    using BuildResult = AnswerBuild;
    BuildResult build(const QString &sourceName, const QString &categoryName,
                      ReportSelection selection) override;
    // On a thread of its own (see AnswerBuilder.h); at once, as build(),
    // inside a transaction of the catalogue's or for a server's rows.
    BuildResult begin(const QString &sourceName, const QString &categoryName,
                      ReportSelection selection) override;
    bool isBuilding() const override;
    qint64 rowsReady() override;
    std::optional<qint64> knownCount() override;
    BuildResult finish(bool stop) override;

    // The rows a batch of a build commits (the first batch is smaller), and
    // what the build's thread calls after each: for tests.
    void setBatchRows(qint64 rows) { batchRows_ = std::max<qint64>(1, rows); }
    using BatchDone = std::function<void(qint64 rows, const std::atomic<bool> &stopping)>;
    void setBatchDone(BatchDone done) { batchDone_ = std::move(done); }

    bool open() override;
    bool isOpen() const override { return attached_; }
    void close() override;

    std::optional<qint64> count() override;
    bool read(qint64 first, const std::function<bool(const AnswerRow &)> &visit) override;

    QString lastError() const override { return lastError_; }

private:
    BuildResult join(const QString &sourceName, const QString &categoryName, ReportSelection selection);
    BuildResult fill(const QString &sourceName, const QString &categoryName, ReportSelection selection);
    bool attach(const char *mode);
    void detach();

    std::unique_ptr<TableFilesCatalogue> own_; // the connection of an answer whose rows come from elsewhere
    TableFilesCatalogue &cat_;
    ReportRows *rows_ = nullptr;
    bool attached_ = false;
    std::unique_ptr<AnswerBuilder> builder_;
    qint64 batchRows_ = 8192;
    BatchDone batchDone_;
    QString lastError_;
};

} // namespace tarnwick
