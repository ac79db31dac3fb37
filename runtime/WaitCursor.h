#pragma once

namespace tarnwick {

// The waiting mouse pointer during long table work.
class WaitCursor {
public:
    virtual ~WaitCursor() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
    virtual bool active() const = 0;
};

// Shows the waiting pointer for the lifetime of the object.
class WaitCursorScope {
public:
    explicit WaitCursorScope(WaitCursor &cursor) : cursor_(cursor) { cursor_.begin(); }
    ~WaitCursorScope() { cursor_.end(); }
    WaitCursorScope(const WaitCursorScope &) = delete;
    WaitCursorScope &operator=(const WaitCursorScope &) = delete;

private:
    WaitCursor &cursor_;
};

} // namespace tarnwick
