#pragma once

#include "catalogue/Aliases.h"
#include "catalogue/ReportAnswer.h"

namespace tarnwick {

class PgCatalogue;

// The report's rows as the server reads them, one at a time, for the answer
// table in :priv: to store.
class PgReportRows final : public ReportRows {
public:
    explicit PgReportRows(PgCatalogue &catalogue) : cat_(catalogue) {}

    bool read(const QString &sourceName, const QString &categoryName, ReportSelection selection,
              const std::function<bool(const AnswerRow &)> &add) override;
    QString lastError() const override { return lastError_; }

private:
    bool fail();

    PgCatalogue &cat_;
    QString lastError_;
};

// The answer of a server's store made without a local answer table: every
// report on it fails, saying so, and nothing in :priv: is touched.
class NoAnswer final : public ReportAnswer {
public:
    explicit NoAnswer(const Aliases &aliases) : aliases_(aliases) {}

    QString path() const override { return aliases_.resolve(QStringLiteral(":PRIV:tarnset")); }
    bool remove() override { return refuse(); }
    AnswerBuild build(const QString &, const QString &, ReportSelection) override
    {
        refuse();
        return AnswerBuild::CannotWrite;
    }
    bool open() override { return refuse(); }
    bool isOpen() const override { return false; }
    void close() override {}
    std::optional<qint64> count() override
    {
        refuse();
        return std::nullopt;
    }
    bool read(qint64, const std::function<bool(const AnswerRow &)> &) override { return refuse(); }
    QString lastError() const override { return lastError_; }

private:
    bool refuse()
    {
        lastError_ = QStringLiteral("%1: this catalogue has no answer table").arg(path());
        return false;
    }

    Aliases aliases_;
    QString lastError_;
};

} // namespace tarnwick
