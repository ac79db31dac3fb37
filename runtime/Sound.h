#pragma once

namespace tarnwick {

// Small failures are signalled by sound only.
class Sound {
public:
    virtual ~Sound() = default;
    virtual void beep() = 0;
    virtual void tone(int hertz, int milliseconds) = 0;
};

} // namespace tarnwick
