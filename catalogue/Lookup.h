#pragma once

#include <optional>
#include <utility>

namespace tarnwick {

// What a search for one record gives: the record, no record, or a failure
// (the lastError() of the object searched says why). Tests true only when
// found, and reads like a std::optional there.
template <class Record>
class Lookup {
public:
    enum class Status { Found, NotFound, Failed };

    static Lookup found(Record record) { return Lookup(std::move(record)); }
    static Lookup notFound() { return Lookup(Status::NotFound); }
    static Lookup failed() { return Lookup(Status::Failed); }

    Status status() const { return status_; }
    bool isFound() const { return status_ == Status::Found; }
    bool isFailed() const { return status_ == Status::Failed; }
    explicit operator bool() const { return isFound(); }

    const Record &operator*() const & { return *record_; }
    Record &&operator*() && { return *std::move(record_); }
    const Record *operator->() const { return &*record_; }
    // The record when found; nullopt for both other outcomes.
    const std::optional<Record> &record() const & { return record_; }
    std::optional<Record> &&record() && { return std::move(record_); }

private:
    explicit Lookup(Record record) : status_(Status::Found), record_(std::move(record)) {}
    explicit Lookup(Status status) : status_(status) {}

    Status status_;
    std::optional<Record> record_;
};

} // namespace tarnwick
