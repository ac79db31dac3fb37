#pragma once

#include <functional>

namespace tarnwick {

// Runs `work` on a thread of its own and returns once it has ended. Until
// then the window's thread goes on painting, running its timers and the
// calls queued to it, but takes no keys or clicks: they wait for the work,
// as they would if it ran on the window's thread. Without an application
// (a test of the logic alone) the work runs on the calling thread.
void runOffThread(const std::function<void()> &work);

} // namespace tarnwick
