/*
 * Starts a private nginx for tests and reads back what it logged. The constructor makes up to
 * three attempts with start(), which picks ports, has writeConfig() write nginx.conf and
 * locations.conf into dir_, launches the program and probes it until it answers. ports_ links the
 * steps: freePorts() fills it, writeConfig() puts the numbers into the server blocks and url()
 * builds addresses from them. A failure leaves its text in error_, so check isRunning() before
 * using an address.
 */
#include "NginxTestServer.h"

#include "TestCertificates.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::net::testing {

namespace {
// Free ports of 127.0.0.1, all held at once so that they differ.
std::array<int, 4> freePorts()
{
    std::array<int, 4> ports{};
    std::array<int, 4> sockets{};
    // Port 0 in the zeroed address lets the kernel choose, and getsockname then tells which number
    // it took. An entry stays 0 when a call for it fails.
    for (size_t i = 0; i < ports.size(); ++i) {
        sockets[i] = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (sockets[i] >= 0 && ::bind(sockets[i], reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
            ::getsockname(sockets[i], reinterpret_cast<sockaddr *>(&a), &length) == 0)
            ports[i] = ntohs(a.sin_port);
    }
    for (int s : sockets)
        if (s >= 0)
            ::close(s);
    return ports;
}

// Probes with a bare TCP connect, closed at once without sending a request, so it also works on
// the TLS ports.
bool accepts(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port));
    const bool ok = s >= 0 && ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    if (s >= 0)
        ::close(s);
    return ok;
}
} // namespace

QString NginxTestServer::program()
{
    // The sbin folders are often not on an ordinary user's search path, so they are tried before
    // it.
    for (const QString &p : {QStringLiteral("/usr/sbin/nginx"), QStringLiteral("/usr/local/sbin/nginx")})
        if (QFileInfo(p).isExecutable())
            return p;
    return QStandardPaths::findExecutable(QStringLiteral("nginx"));
}

// Each attempt draws new ports and rewrites both files. Resetting process_ after a failed one also
// kills an nginx that is still up but never answered, before the next starts in the same folder.
NginxTestServer::NginxTestServer(const QString &root, const TestCertificates *certificates)
{
    if (program().isEmpty()) {
        error_ = QStringLiteral("nginx is not installed (scripts/setup installs it)");
        return;
    }
    // Another program may take a port between choosing it and nginx binding it.
    for (int attempt = 0; attempt < 3 && !start(root, certificates); ++attempt)
        process_.reset();
}

NginxTestServer::~NginxTestServer()
{
    // Asks politely first and kills only after 10 s. Waiting here matters because dir_, with the
    // files nginx has open, is removed right after this body.
    if (isRunning()) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(10000);
        }
    }
}

QString NginxTestServer::url(const QString &path, Port which) const
{
    const bool tls = which != Port::Http;
    // The path is filled in last, so a percent escape in it such as %20 is not taken for a
    // placeholder.
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(tls ? u"https" : u"http").arg(port(which)).arg(path);
}

QStringList NginxTestServer::accessLog() const
{
    QFile f(dir_.filePath(QStringLiteral("access.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList NginxTestServer::awaitLog(qsizetype from, qsizetype count) const
{
    const QDeadlineTimer deadline(5000);
    // Skips what earlier requests logged: with 2 lines already there, awaitLog(2, 1) waits for the
    // third. While the log is no longer than `from`, mid() gives an empty list and the loop goes
    // on.
    QStringList lines = accessLog().mid(from);
    while (lines.size() < count && !deadline.hasExpired()) {
        QThread::msleep(10);
        lines = accessLog().mid(from);
    }
    return lines;
}

bool NginxTestServer::writeConfig(const QString &root, const TestCertificates *certificates)
{
    const QString d = dir_.path();
    QString tls;
    if (certificates) {
        // The port fills %1 first, then the four strings go in together, so a percent sign in one
        // path cannot catch the text of another.
        const auto server = [&](int port, const QString &cert, const QString &key) {
            return QStringLiteral("  server { listen 127.0.0.1:%1 ssl; ssl_certificate %2; ssl_certificate_key %3;"
                                  " root %4; include %5/locations.conf; }\n")
                .arg(port)
                .arg(cert, key, root, d);
        };
        tls = server(port(Port::Https), certificates->goodCertificate(), certificates->goodKey()) +
              server(port(Port::WrongName), certificates->wrongNameCertificate(), certificates->wrongNameKey()) +
              server(port(Port::SelfSigned), certificates->selfSignedCertificate(), certificates->selfSignedKey());
    }
    // Without daemon and master process, nginx stays the very process that QProcess started, so
    // its state and terminate() apply to the server itself. The pid file, logs and temporary paths
    // all lie in dir_, which an ordinary user can write. The TLS blocks are appended after the
    // arguments are filled in, inside the http block that the last brace closes.
    const QString config =
        QStringLiteral("daemon off;\nmaster_process off;\nworker_processes 1;\npid %1/nginx.pid;\n"
                       "error_log %1/error.log info;\nevents { worker_connections 64; }\n"
                       "http {\n"
                       "  log_format plain '$request_method $uri $status $body_bytes_sent \"$http_user_agent\"';\n"
                       "  access_log %1/access.log plain;\n"
                       "  client_body_temp_path %1/body; proxy_temp_path %1/proxy;\n"
                       "  fastcgi_temp_path %1/fastcgi; uwsgi_temp_path %1/uwsgi; scgi_temp_path %1/scgi;\n"
                       "  types { text/html html; } default_type application/octet-stream;\n"
                       "  absolute_redirect off;\n"
                       "  server { listen 127.0.0.1:%2; root %3; include %1/locations.conf; }\n")
            .arg(d)
            .arg(port(Port::Http))
            .arg(root) +
        tls + QStringLiteral("}\n");
    // Every server block includes these, so the fixed answers are the same on all ports.
    // /moved/a.txt answers with a permanent redirect to /a.txt, kept relative by absolute_redirect
    // off. The empty types block under /typed/ drops the extension map, so default_type decides
    // for each file.
    const QByteArray locations = "location = /broken { return 500; }\n"
                                 "location = /loop { return 302 /loop; }\n"
                                 "location = /to-file { return 302 file:///etc/passwd; }\n"
                                 "location /moved/ { rewrite ^/moved/(.*)$ /$1 permanent; }\n"
                                 "location /typed/ { types { } default_type text/html; }\n";
    QFile c(dir_.filePath(QStringLiteral("nginx.conf")));
    QFile l(dir_.filePath(QStringLiteral("locations.conf")));
    // Both files are closed on return, which flushes them before start() launches nginx.
    return c.open(QIODevice::WriteOnly) && c.write(config.toUtf8()) > 0 && l.open(QIODevice::WriteOnly) &&
           l.write(locations) > 0;
}

bool NginxTestServer::start(const QString &root, const TestCertificates *certificates)
{
    ports_ = freePorts();
    if (!writeConfig(root, certificates)) {
        error_ = QStringLiteral("cannot write the nginx configuration in %1").arg(dir_.path());
        return false;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Taken before the fork: if the parent dies before prctl takes effect, no signal would come,
    // but getppid() then differs and the child exits by itself.
    const pid_t parent = ::getpid();
    process_->setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    // With -e, errors met before the configuration is read also land in the log that the failure
    // message quotes.
    process_->start(program(), {QStringLiteral("-p"), dir_.path(), QStringLiteral("-c"),
                                dir_.filePath(QStringLiteral("nginx.conf")), QStringLiteral("-e"),
                                dir_.filePath(QStringLiteral("error.log"))});
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && process_->state() != QProcess::NotRunning) {
        if (accepts(port(Port::Http)) && (!certificates || accepts(port(Port::SelfSigned))))
            return true;
        // Serves as the pause between probes, yet returns at once when nginx exits, for example
        // because a port was taken, and the loop then ends without using up its 15 s.
        process_->waitForFinished(50);
    }
    QFile log(dir_.filePath(QStringLiteral("error.log")));
    log.open(QIODevice::ReadOnly);
    error_ = QStringLiteral("nginx did not start: %1 %2")
                 .arg(QString::fromLocal8Bit(process_->readAll()), QString::fromLocal8Bit(log.readAll()));
    return false;
}

} // namespace tarnwick::net::testing
