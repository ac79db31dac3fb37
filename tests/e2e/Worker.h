#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

namespace e2e {

// catalogue_worker, a second program on the test's catalogue. Its output is
// collected as it comes; a worker still running at the end is told to stop
// and, failing that, killed.
class Worker {
public:
    explicit Worker(const QStringList &arguments)
    {
        process_.setProgram(QStringLiteral(CATALOGUE_WORKER));
        process_.setArguments(arguments);
        process_.start();
        started_ = process_.waitForStarted(10000);
    }
    ~Worker()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    bool started() const { return started_; }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }

    // What the worker said so far.
    QString output()
    {
        output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        return output_;
    }
    QString errors()
    {
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return errors_;
    }

    // Waits, at most `deadlineMs`, until the worker has said `line`.
    bool waitFor(const QString &line, int deadlineMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!output().split(QLatin1Char('\n')).contains(line)) {
            const qint64 left = deadlineMs - clock.elapsed();
            if (left <= 0 || process_.state() == QProcess::NotRunning)
                return output().split(QLatin1Char('\n')).contains(line);
            process_.waitForReadyRead(int(qMin<qint64>(left, 200)));
        }
        return true;
    }

    // Tells the worker to stop and waits for its normal end with exit code 0.
    bool stop(int deadlineMs)
    {
        process_.write("stop\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(deadlineMs))
            return false;
        output();
        errors();
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

private:
    QProcess process_;
    QString output_;
    QString errors_;
    bool started_ = false;
};

} // namespace e2e
