/*
 * Walks row ids of full-text queries in descending order and merges them row by row, without
 * holding whole results. FindFtsStream steps one SQLite query; the other streams own the streams
 * they wrap and, after moving them, work out their own id, score and end in settle() or align(). A
 * stream starts out ended, so restart() has to come first. A SQLite failure ends a stream too, so
 * only the shared FindStreamError tells a failed search from a finished one.
 */
#include "catalogue/files/FindStreams.h"

#include <algorithm>

namespace tarnwick {

namespace {
// Steps a stream takes towards a sought id before it asks FTS5 to seek:
// a new query costs about as much as a few dozen steps.
constexpr int stepsBeforeSeek = 16;
} // namespace

FindFtsStream::FindFtsStream(Database &db, const QByteArray &sql, QByteArray match, qint64 low,
                             qint64 high, bool scored, FindStreamError &error)
    : db_(db), query_(db.prepare(sql.constData())), match_(std::move(match)), low_(low), high_(high),
      scored_(scored), error_(error)
{
    if (!query_.valid())
        error_.set(db_);
}

bool FindFtsStream::take(int rc)
{
    if (rc == SQLITE_ROW) {
        id_ = query_.integer(0);
        score_ = scored_ ? sqlite3_column_double(query_.handle(), 1) : 0;
        ended_ = false;
        return true;
    }
    if (rc != SQLITE_DONE)
        error_.set(db_);
    ended_ = true;
    return false;
}

bool FindFtsStream::restart(qint64 atMost)
{
    if (!query_.valid()) {
        ended_ = true;
        return false;
    }
    // reset() also drops the bindings, so all three are bound again. The upper bound never passes
    // high_: with high_ 500, an atMost of 900 binds 500 and one of 120 binds 120.
    query_.reset();
    query_.bind(1, match_).bind(2, low_).bind(3, std::min(atMost, high_));
    return take(query_.step());
}

// From id 100, seek(97) over the rows 99, 98 and 95 takes three steps and stands on 95 without a
// new query. Only restart() brings an ended stream back.
bool FindFtsStream::seek(qint64 atMost)
{
    for (int i = 0; i < stepsBeforeSeek && !ended_ && id_ > atMost; ++i)
        next();
    if (ended_ || id_ <= atMost)
        return !ended_;
    return restart(atMost);
}

bool FindFtsStream::next()
{
    return !ended_ && take(query_.step());
}

FindFilteredStream::FindFilteredStream(std::unique_ptr<FindStream> base, std::function<bool(qint64)> accept)
    : base_(std::move(base)), accept_(std::move(accept))
{
}

bool FindFilteredStream::settle()
{
    // ended() is asked first, so accept_ never sees the id left over in an ended stream.
    while (!base_->ended() && !accept_(base_->id()))
        base_->next();
    ended_ = base_->ended();
    id_ = base_->id();
    score_ = base_->score();
    return !ended_;
}

bool FindFilteredStream::restart(qint64 atMost)
{
    base_->restart(atMost);
    return settle();
}

bool FindFilteredStream::seek(qint64 atMost)
{
    base_->seek(atMost);
    return settle();
}

bool FindFilteredStream::next()
{
    base_->next();
    return settle();
}

FindBothStream::FindBothStream(std::unique_ptr<FindStream> a, std::unique_ptr<FindStream> b)
    : a_(std::move(a)), b_(std::move(b))
{
}

// The stream with the larger id seeks down to the other's. With a_ on 90 and b_ on 70, a_ may land
// on 65, then b_ seeks 65, until the ids meet or one stream ends.
bool FindBothStream::align()
{
    while (!a_->ended() && !b_->ended() && a_->id() != b_->id()) {
        if (a_->id() > b_->id())
            a_->seek(b_->id());
        else
            b_->seek(a_->id());
    }
    ended_ = a_->ended() || b_->ended();
    id_ = a_->id();
    score_ = a_->score() + b_->score();
    return !ended_;
}

bool FindBothStream::restart(qint64 atMost)
{
    a_->restart(atMost);
    b_->restart(atMost);
    return align();
}

bool FindBothStream::seek(qint64 atMost)
{
    a_->seek(atMost);
    b_->seek(atMost);
    return align();
}

bool FindBothStream::next()
{
    // Moving a_ is enough: b_ still stands on the old id, and align() brings it down.
    a_->next();
    return align();
}

FindAnyStream::FindAnyStream(std::vector<std::unique_ptr<FindStream>> streams)
    : streams_(std::move(streams))
{
}

bool FindAnyStream::settle()
{
    // ended_ doubles as "no live stream seen yet", so the old id_ is not compared. Streams on 40,
    // 55 (score -1) and 55 (score -3) give id 55 with score -3.
    ended_ = true;
    for (const auto &stream : streams_) {
        if (stream->ended())
            continue;
        if (ended_ || stream->id() > id_) {
            ended_ = false;
            id_ = stream->id();
            score_ = stream->score();
        } else if (stream->id() == id_) {
            score_ = std::min(score_, stream->score());
        }
    }
    return !ended_;
}

bool FindAnyStream::restart(qint64 atMost)
{
    for (const auto &stream : streams_)
        stream->restart(atMost);
    return settle();
}

bool FindAnyStream::seek(qint64 atMost)
{
    for (const auto &stream : streams_)
        stream->seek(atMost);
    return settle();
}

bool FindAnyStream::next()
{
    if (ended_)
        return false;
    // Every stream on the current id moves on, or the same row would come out again.
    const qint64 current = id_;
    for (const auto &stream : streams_)
        if (!stream->ended() && stream->id() == current)
            stream->next();
    return settle();
}

} // namespace tarnwick
