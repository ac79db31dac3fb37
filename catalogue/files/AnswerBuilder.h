#pragma once

#include "catalogue/AnswerBuild.h"
#include "catalogue/Aliases.h"
#include "catalogue/ReportQuery.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

namespace tarnwick {

// The answer table's text, for a schema ("answer." or "").
QByteArray answerTableDefinition(const char *schema);
extern const char *const answerFieldList;
// The report query over the three table files attached to one connection.
extern const ReportDialect attachedReportTables;

// Fills a new answer table on a thread of its own, with connections of its
// own: one reads the report's rows from the catalogue's tables in a single
// read transaction (so they are the rows as they stood at the start, what
// an import or Clean commits meanwhile notwithstanding), the other writes
// them to the table file in WAL mode and commits a batch at a time, so that
// readers on other connections read the rows committed so far while the
// rest are added.
class AnswerBuilder {
public:
    struct Request {
        Aliases aliases;
        QString file; // the answer table, removed beforehand
        QString sourceName;
        QString categoryName;
        ReportSelection selection;
        qint64 batchRows;
        // Called on the builder's thread after each batch is committed (and
        // counted), with the flag requestStop() sets.
        std::function<void(qint64 rows, const std::atomic<bool> &stopping)> batchDone;
    };

    explicit AnswerBuilder(Request request);
    ~AnswerBuilder(); // stops the build and waits for its thread
    AnswerBuilder(const AnswerBuilder &) = delete;
    AnswerBuilder &operator=(const AnswerBuilder &) = delete;

    // Until the first batch is committed, or the build has ended.
    void waitStarted();
    // Until more than `rows` rows are committed, or the build has ended.
    void waitBeyond(qint64 rows);
    // The rows the table will hold, once counted; nullopt when the build
    // ended without a count.
    std::optional<qint64> waitCount();
    // The same without waiting: nullopt while not counted yet.
    std::optional<qint64> count() const;
    // Asks the build to stop at its next row (or in the middle of a sort).
    void requestStop();
    // Waits for the thread to end.
    void join();

    bool ended() const { return ended_.load(); }
    // Rows committed; all of them once ended() with result() Built.
    qint64 ready() const { return ready_.load(); }
    // How the build ended; only after ended().
    AnswerBuild result() const;
    QString error() const;

private:
    void run();
    void end(AnswerBuild result, const QString &why);
    void publish(qint64 rows);

    Request request_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<qint64> ready_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> stop_{false};
    bool started_ = false;
    std::optional<qint64> count_;
    AnswerBuild result_ = AnswerBuild::Built;
    QString error_;
    sqlite3 *reading_ = nullptr; // the reader's connection while it runs, for requestStop()
    std::thread thread_;
};

} // namespace tarnwick
