#pragma once

#include "catalogue/files/Sqlite.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tarnwick {

// The first SQLite failure of a search's streams.
struct FindStreamError {
    int code = 0;
    QString text;
    void set(const Database &db)
    {
        if (code == 0) {
            code = db.errorCode();
            text = db.lastError();
        }
    }
    void set(int failure, const QString &why)
    {
        if (code == 0) {
            code = failure;
            text = why;
        }
    }
};

// Row ids of one part of the index in descending order, the newest file
// first: the rows of a full-text query, or an intersection or union of such
// streams. A score comes with each row (lower is better).
class FindStream {
public:
    virtual ~FindStream() = default;
    // Stands on the largest id at most `atMost`, from scratch. False at the end.
    virtual bool restart(qint64 atMost) = 0;
    // The same, going on from where the stream stands (`atMost` below it).
    virtual bool seek(qint64 atMost) = 0;
    virtual bool next() = 0;
    bool ended() const { return ended_; }
    qint64 id() const { return id_; }
    double score() const { return score_; }

protected:
    bool ended_ = true;
    qint64 id_ = 0;
    double score_ = 0;
};

// The rows of an FTS5 table that match an expression, ids in [low, high].
// `sql` selects rowid (and the score when scored) with ?1 the expression,
// ?2 and ?3 the bounds, in descending order of rowid.
class FindFtsStream final : public FindStream {
public:
    FindFtsStream(Database &db, const QByteArray &sql, QByteArray match, qint64 low, qint64 high,
                  bool scored, FindStreamError &error);
    bool restart(qint64 atMost) override;
    bool seek(qint64 atMost) override;
    bool next() override;

private:
    bool take(int rc);
    Database &db_;
    Statement query_;
    QByteArray match_;
    qint64 low_;
    qint64 high_;
    bool scored_;
    FindStreamError &error_;
};

// The rows of another stream that `accept` takes.
class FindFilteredStream final : public FindStream {
public:
    FindFilteredStream(std::unique_ptr<FindStream> base, std::function<bool(qint64)> accept);
    bool restart(qint64 atMost) override;
    bool seek(qint64 atMost) override;
    bool next() override;

private:
    bool settle();
    std::unique_ptr<FindStream> base_;
    std::function<bool(qint64)> accept_;
};

// The rows both streams have; the scores add up.
class FindBothStream final : public FindStream {
public:
    FindBothStream(std::unique_ptr<FindStream> a, std::unique_ptr<FindStream> b);
    bool restart(qint64 atMost) override;
    bool seek(qint64 atMost) override;
    bool next() override;

private:
    bool align();
    std::unique_ptr<FindStream> a_;
    std::unique_ptr<FindStream> b_;
};

// The rows any of the streams has, each once, with its best score.
class FindAnyStream final : public FindStream {
public:
    explicit FindAnyStream(std::vector<std::unique_ptr<FindStream>> streams);
    bool restart(qint64 atMost) override;
    bool seek(qint64 atMost) override;
    bool next() override;

private:
    bool settle();
    std::vector<std::unique_ptr<FindStream>> streams_;
};

} // namespace tarnwick
