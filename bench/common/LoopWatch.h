#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace tarnwick::bench {

// The longest the window's event loop was blocked since start(): the
// longest gap between the ticks of a timer (every `tickMs`), the last one
// until stop().
// A step driven from outside the loop (a click sent straight to a widget)
// blocks it for as long as it takes; what it leaves queued runs in settle().
class LoopWatch {
public:
    explicit LoopWatch(int tickMs = 1)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(tickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.nsecsElapsed());
            since_.restart();
        });
    }
    void start()
    {
        longest_ = 0;
        since_.start();
        timer_.start();
    }
    // Runs the loop for `ms`, so that what the step queued or timed runs too.
    static void settle(int ms)
    {
        QEventLoop loop;
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
    double stop() // ms
    {
        longest_ = std::max(longest_, since_.nsecsElapsed());
        timer_.stop();
        return double(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

} // namespace tarnwick::bench
