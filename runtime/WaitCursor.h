#pragma once

#include <utility>

namespace tarnwick {

// The waiting mouse pointer during long table work.
class WaitCursor {
public:
    virtual ~WaitCursor() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual bool active() const = 0;
};

// Shows the waiting pointer until release() or the end of the scope.
class WaitCursorScope {
public:
    explicit WaitCursorScope(WaitCursor &cursor) : cursor_(&cursor) { cursor_->begin(); }
    ~WaitCursorScope() { release(); }
    WaitCursorScope(const WaitCursorScope &) = delete;
    WaitCursorScope &operator=(const WaitCursorScope &) = delete;

    void release()
    {
        if (cursor_)
            std::exchange(cursor_, nullptr)->end();
    }

private:
    WaitCursor *cursor_;
};

} // namespace tarnwick
