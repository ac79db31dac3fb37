#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarnwick::net::testing {

// A server program a test starts for itself (a Python script), which listens
// on a free port of 127.0.0.1 and says which by printing "port N" first. It
// dies with the test program. Whatever it prints later is kept as its log.
class ScriptServer {
public:
    ScriptServer(const QString &program, const QStringList &arguments);
    ~ScriptServer();
    ScriptServer(const ScriptServer &) = delete;
    ScriptServer &operator=(const ScriptServer &) = delete;

    bool isRunning() const { return port_ > 0; }
    QString lastError() const { return error_; }
    int port() const { return port_; }
    // Everything the server printed so far.
    QString logText();

    // The python3 with Debian's modules (pyftpdlib): /usr/bin's when there
    // is one, else the first on the search path; empty when none.
    static QString debianPython();

private:
    std::unique_ptr<QProcess> process_;
    QByteArray output_;
    QString error_;
    int port_ = 0;
};

} // namespace tarnwick::net::testing
