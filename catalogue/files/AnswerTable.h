#pragma once

#include "catalogue/ReportAnswer.h"
#include "catalogue/files/TableFilesCatalogue.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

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
    QString lastError_;
};

} // namespace tarnwick
