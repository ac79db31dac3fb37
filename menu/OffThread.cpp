/*
 * Runs the work on a new thread while a nested event loop keeps the calling thread turning until
 * the work has ended.
 */
#include "OffThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

namespace tarnwick {

void runOffThread(const std::function<void()> &work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    const std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    // Queued, so a finish that comes before exec() still waits as an event and ends the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
}

} // namespace tarnwick
