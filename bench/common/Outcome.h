#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace tarnwick::bench {

// Why a step gave no value; turns into an Outcome of any type.
struct Failure {
    QString why;
};
inline Failure failure(QString why)
{
    return {std::move(why)};
}

// A step's value, or the error text of why there is none. Read as an optional.
template <class T>
struct [[nodiscard]] Outcome {
    Outcome(T v) : value(std::move(v)) {}
    Outcome(Failure f) : error(std::move(f.why)) {}

    explicit operator bool() const { return value.has_value(); }
    const T &operator*() const { return *value; }
    const T *operator->() const { return &*value; }

    std::optional<T> value;
    QString error; // when there is no value
};

// What a step that gives no value gives: done, or why not.
using Done = Outcome<std::monostate>;
inline Done done()
{
    return std::monostate{};
}

} // namespace tarnwick::bench
