#pragma once

#include <QString>

namespace tarnwick {

// What a step that is no class of its own gives back: whether it went
// through and, when not, why (a text naming the file or the server, for a
// message). A class keeps the same text in lastError() instead.
struct Outcome {
    bool ok = false;
    QString error;

    explicit operator bool() const { return ok; }
    static Outcome success() { return {true, {}}; }
    static Outcome failure(const QString &why) { return {false, why}; }
};

} // namespace tarnwick
