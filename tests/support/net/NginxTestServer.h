#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace tarnwick::net::testing {

class TestCertificates;

// An nginx of the test's own, on free ports of 127.0.0.1, serving a folder
// with ETag, Last-Modified and Range as any nginx does, and a few fixed
// answers: /broken is a 500, /loop redirects to itself, /to-file to a file://
// address, /moved/NAME to /NAME, and files under /typed/ are sent as text/html. With certificates it also speaks TLS: with the good
// certificate, one for another name, and a self-signed one, each on a port
// of its own. Its access log lines read "METHOD /path STATUS BODYBYTES \"USER-AGENT\"".
// Runs as the user who starts it (a single process, no daemon), and dies
// with the test program.
class NginxTestServer {
public:
    enum class Port { Http, Https, WrongName, SelfSigned };

    explicit NginxTestServer(const QString &root, const TestCertificates *certificates = nullptr);
    ~NginxTestServer();
    NginxTestServer(const NginxTestServer &) = delete;
    NginxTestServer &operator=(const NginxTestServer &) = delete;

    // The nginx program, or empty when it is not installed.
    static QString program();

    bool isRunning() const { return process_ && process_->state() == QProcess::Running; }
    QString lastError() const { return error_; }
    int port(Port which) const { return ports_[size_t(which)]; }
    QString url(const QString &path, Port which = Port::Http) const;
    QStringList accessLog() const;
    // The log's lines from line `from` on, once there are `count` of them:
    // nginx writes a request's line after its answer has gone out. Gives
    // what there is after a few seconds without them.
    QStringList awaitLog(qsizetype from, qsizetype count) const;

private:
    bool start(const QString &root, const TestCertificates *certificates);
    bool writeConfig(const QString &root, const TestCertificates *certificates);

    QTemporaryDir dir_;
    std::array<int, 4> ports_{};
    std::unique_ptr<QProcess> process_;
    QString error_;
};

} // namespace tarnwick::net::testing
