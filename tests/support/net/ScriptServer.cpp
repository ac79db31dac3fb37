/*
 * Runs a script as a child process and learns its port from what it prints. The constructor blocks
 * until a "port N" line arrives, the child stops or 20 s pass; port_ stays 0 on failure and error_
 * says why. Output gathers in output_, from which logText() later answers.
 */
#include "ScriptServer.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tarnwick::net::testing {

QString ScriptServer::debianPython()
{
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

ScriptServer::ScriptServer(const QString &program, const QStringList &arguments)
{
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program);
    process_->setArguments(arguments);
    process_->setProcessChannelMode(QProcess::MergedChannels);
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] {
        // The second test catches a parent that died before the signal was set.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    process_->start();
    if (!process_->waitForStarted(10000)) {
        error_ = QStringLiteral("%1 did not start: %2").arg(program, process_->errorString());
        return;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        output_ += process_->readAll();
        const qsizetype at = output_.indexOf("port ");
        // A line without its newline yet counts as not found, so a number cut in two is not read.
        // From "port 4021\nready\n", at is 0 and end 9, which gives the 4 characters "4021";
        // output_ keeps "ready\n".
        const qsizetype end = at < 0 ? -1 : output_.indexOf('\n', at);
        if (end > 0) {
            port_ = output_.mid(at + 5, end - at - 5).trimmed().toInt();
            output_.remove(0, end + 1);
            if (port_ > 0)
                return;
            break;
        }
        if (process_->state() != QProcess::Running)
            break;
        process_->waitForReadyRead(200);
    }
    output_ += process_->readAll();
    error_ = QStringLiteral("%1 %2 did not say its port: %3")
                 .arg(program, arguments.join(u' '), QString::fromLocal8Bit(output_));
}

ScriptServer::~ScriptServer()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString ScriptServer::logText()
{
    // Gives output still on its way up to 50 ms to arrive.
    process_->waitForReadyRead(50);
    output_ += process_->readAll();
    return QString::fromLocal8Bit(output_);
}

} // namespace tarnwick::net::testing
