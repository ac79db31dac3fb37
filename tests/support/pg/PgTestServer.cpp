/*
 * Creates and runs a throwaway PostgreSQL cluster in a temporary folder, reached over a Unix
 * socket there. The constructor goes step by step: find the programs, check the folder, choose a
 * user when run as root, pick a port number, then initCluster(), start() and createDatabase().
 * Each step needs the ones before it, and the first failure fills error_ and ends the sequence.
 * Both child programs come from process(), which sets their environment and user. start() and
 * stop() work on the same data folder, so a stopped server can be started again with its data.
 */
#include "PgTestServer.h"

#include "catalogue/server/Pg.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace tarnwick::pg::testing {

namespace {

// Applies separately to initdb, to the launch of postgres and to the wait for its first answer.
constexpr int startSeconds = 60;

// Both programs must be in the same folder, so that the cluster is created and served by one
// installation.
bool hasServerPrograms(const QString &dir)
{
    return !dir.isEmpty() && QFileInfo(dir + "/initdb").isExecutable()
        && QFileInfo(dir + "/postgres").isExecutable();
}

// TARNWICK_PG_BINDIR when set (and then nothing else), otherwise what
// pg_config names, Debian's versioned folders (newest first), the search path.
QString findBinDirectory(QStringList &looked)
{
    QStringList candidates;
    // A folder named this way is final: if it lacks the programs the search fails, rather than
    // quietly testing another version.
    const QString fromEnvironment = qEnvironmentVariable("TARNWICK_PG_BINDIR");
    if (!fromEnvironment.isEmpty()) {
        looked << fromEnvironment;
        return hasServerPrograms(fromEnvironment) ? fromEnvironment : QString();
    }
    QProcess pgConfig;
    pgConfig.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    // Without pg_config the wait gives false and the search simply goes on.
    if (pgConfig.waitForFinished(10000) && pgConfig.exitCode() == 0)
        candidates << QString::fromLocal8Bit(pgConfig.readAllStandardOutput()).trimmed();
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    // Compares digits as numbers: 16 then sorts ahead of 9, where plain text order would put 9
    // first.
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
              [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &version : versions)
        candidates << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!onPath.isEmpty())
        candidates << QFileInfo(onPath).absolutePath();
    for (const QString &dir : candidates) {
        if (hasServerPrograms(dir))
            return dir;
    }
    // Filled only when nothing was found, for the caller's error message.
    looked = candidates;
    return {};
}

// The port names the socket file; taking one nobody listens on keeps the
// name apart from any other server's.
int freePort()
{
    // Binding to port 0 makes the kernel choose a number. The server never listens on it over TCP;
    // 0 as the result means failure.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The first folder on the way to `path` that the user cannot pass through.
QString unreachableFolder(const QString &path, uid_t uid, gid_t gid)
{
    // Starts at the parent, since the folder itself is handed to the user later. For /tmp/x it
    // checks /tmp and then /, and an empty result means that all let the user through.
    QDir dir(QFileInfo(path).absolutePath());
    for (;;) {
        struct stat info {};
        if (::stat(QFile::encodeName(dir.path()).constData(), &info) != 0)
            return dir.path();
        // Passing through a folder needs its execute bit. Only the user's primary group is looked
        // at, which fits the child: process() clears the supplementary groups.
        const bool passes = (info.st_mode & S_IXOTH)
            || (info.st_uid == uid && (info.st_mode & S_IXUSR))
            || (info.st_gid == gid && (info.st_mode & S_IXGRP));
        if (!passes)
            return dir.path();
        if (dir.isRoot())
            return {};
        dir.cdUp();
    }
}

// Quotes a value for a libpq connection string, so it's becomes 'it\'s'. Backslashes must be
// doubled first, or the ones added before quotes would be doubled too.
QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

PgTestServer::PgTestServer(bool durable) : PgTestServer(durable, {}) {}

PgTestServer::PgTestServer(bool durable, QStringList settings)
    : dir_(QDir::tempPath() + QStringLiteral("/tarnwick-pg-XXXXXX")), durable_(durable), settings_(std::move(settings))
{
    QStringList looked;
    binDir_ = findBinDirectory(looked);
    if (binDir_.isEmpty()) {
        error_ = QStringLiteral("The PostgreSQL server programs (initdb, postgres) were not found; "
                                "scripts/setup installs them (Debian package postgresql). Looked in: %1")
                     .arg(looked.isEmpty() ? QStringLiteral("pg_config --bindir, /usr/lib/postgresql/*/bin, the search path")
                                           : looked.join(QStringLiteral(", ")));
        return;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("No temporary folder for the cluster: %1").arg(dir_.errorString());
        return;
    }
    // Uses the longest port number, as the real one is not chosen yet. The comparison is >=
    // because sun_path must also hold the terminating zero.
    const QString socketFile = QStringLiteral("%1/.s.PGSQL.65535").arg(dir_.path());
    if (QFile::encodeName(socketFile).size() >= qsizetype(sizeof(sockaddr_un::sun_path))) {
        error_ = QStringLiteral("The temporary folder's path is too long for a Unix socket: %1; set TMPDIR to a shorter one.")
                     .arg(dir_.path());
        return;
    }
    // PostgreSQL refuses to run as root, so the child programs get another account. postgres is
    // preferred, with nobody as the fallback.
    if (::geteuid() == 0) {
        const passwd *account = ::getpwnam("postgres");
        if (!account)
            account = ::getpwnam("nobody");
        if (!account) {
            error_ = QStringLiteral("Running as root, but there is no postgres or nobody user to run the server as.");
            return;
        }
        dropPrivileges_ = true;
        uid_ = account->pw_uid;
        gid_ = account->pw_gid;
        // Checked up front, because a folder closed to the user would otherwise show up only as an
        // obscure initdb failure.
        const QString blocked = unreachableFolder(dir_.path(), uid_, gid_);
        if (!blocked.isEmpty()) {
            error_ = QStringLiteral("The user %1 that runs the server cannot reach %2; set TMPDIR to a folder it can reach.")
                         .arg(QString::fromLocal8Bit(account->pw_name), blocked);
            return;
        }
        // The temporary folder belongs to root and is private to it; the server's user must own it
        // to create the data folder, the socket and its files there.
        if (::chown(QFile::encodeName(dir_.path()).constData(), uid_, gid_) != 0) {
            error_ = QStringLiteral("Cannot hand %1 to the user %2.").arg(dir_.path(), QString::fromLocal8Bit(account->pw_name));
            return;
        }
    }
    port_ = freePort();
    if (port_ == 0) {
        error_ = QStringLiteral("No free port number.");
        return;
    }
    // A failure in either step skips the rest, and its message is already in error_.
    if (initCluster() && start())
        createDatabase();
}

PgTestServer::~PgTestServer()
{
    stop();
}

bool PgTestServer::isRunning() const
{
    // The empty error_ counts too: when createDatabase() fails, the process is up but the server
    // is reported as not running, since the test database may not be there.
    return server_ && server_->state() == QProcess::Running && error_.isEmpty();
}

QString PgTestServer::socketDirectory() const
{
    return dir_.path();
}

QString PgTestServer::connectionString(const QString &databaseName, const QString &user) const
{
    // A host that begins with a slash makes libpq look for a socket in that folder, and the port
    // completes the socket's file name.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(quoted(socketDirectory()))
        .arg(port_)
        .arg(quoted(databaseName), quoted(user));
}

// As root the child becomes the unprivileged user before it runs anything;
// the server also gets SIGQUIT (immediate shutdown) should this program die
// without stopping it. The death signal is set after the user change, which
// clears it.
std::unique_ptr<QProcess> PgTestServer::process(const QString &program, bool dieWithParent) const
{
    auto child = std::make_unique<QProcess>();
    child->setProgram(binDir_ + QLatin1Char('/') + program);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Variables such as PGDATA, PGPORT or PGOPTIONS from the developer's shell would otherwise
    // change what the programs do.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(QLatin1String("PG")))
            environment.remove(name);
    }
    child->setProcessEnvironment(environment);
    child->setWorkingDirectory(dir_.path());
    // Local copies, so the modifier, which runs in the child between fork and exec, does not reach
    // back into this object.
    const bool drop = dropPrivileges_;
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    const pid_t parent = ::getpid();
    child->setChildProcessModifier([=] {
        // The order is fixed: once setuid has given up root, the process may no longer change its
        // groups. A failure at any point ends the child rather than letting it go on as root.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            static const char message[] = "cannot switch to the server's user\n";
            [[maybe_unused]] const auto written = ::write(STDERR_FILENO, message, sizeof message - 1);
            ::_exit(127);
        }
        // A parent that died before prctl sends no signal; the changed parent id reveals it.
        if (dieWithParent && (::prctl(PR_SET_PDEATHSIG, SIGQUIT) != 0 || ::getppid() != parent))
            ::_exit(127);
    });
    return child;
}

bool PgTestServer::initCluster()
{
    // initdb does not ask for the death signal, as this function waits for it to end.
    auto initdb = process(QStringLiteral("initdb"), false);
    initdb->setProcessChannelMode(QProcess::MergedChannels);
    // No fsync while creating it: the cluster lives for one program.
    initdb->setArguments({QStringLiteral("--pgdata=") + dir_.filePath(QStringLiteral("data")),
                          QStringLiteral("--username=") + superuser, QStringLiteral("--auth=trust"),
                          QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8"),
                          QStringLiteral("--locale-provider=icu"), QStringLiteral("--icu-locale=en"),
                          QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
    initdb->start();
    if (!initdb->waitForFinished(startSeconds * 1000) || initdb->exitStatus() != QProcess::NormalExit
        || initdb->exitCode() != 0) {
        error_ = QStringLiteral("initdb failed (%1): %2")
                     .arg(initdb->errorString(), QString::fromLocal8Bit(initdb->readAll()).trimmed());
        return false;
    }
    QFile hba(dir_.filePath(QStringLiteral("data/pg_hba.conf")));
    // Replaces the rules initdb wrote, before the server first reads them. The first matching line
    // decides, so members of passwordGroup must give a password while everybody else gets in
    // without one. Reversing the lines would let the members in without one too. Both lines are
    // for the socket only.
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || hba.write(QStringLiteral("local all +%1 scram-sha-256\nlocal all all trust\n").arg(passwordGroup).toUtf8()) < 0) {
        error_ = QStringLiteral("Cannot write %1").arg(hba.fileName());
        return false;
    }
    return true;
}

bool PgTestServer::start()
{
    // Calling it on a live server changes nothing. After stop() it makes a new process over the
    // same data, port and settings, and clears the old error so that isRunning() can be true
    // again.
    if (server_ && server_->state() != QProcess::NotRunning)
        return true;
    error_.clear();
    server_ = process(QStringLiteral("postgres"), true);
    server_->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the log of earlier runs across a restart.
    server_->setStandardOutputFile(dir_.filePath(QStringLiteral("server.log")), QIODevice::Append);
    // An empty listen_addresses turns TCP off, and -k puts the socket into the temporary folder
    // instead of the system's usual one.
    QStringList arguments = {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                             QStringLiteral("-k"), dir_.path(), QStringLiteral("-p"), QString::number(port_),
                             QStringLiteral("-c"), QStringLiteral("listen_addresses=")};
    // These trade crash durability for speed. A test that kills the server and expects its data to
    // survive needs durable_.
    if (!durable_) {
        arguments << QStringLiteral("-c") << QStringLiteral("fsync=off") << QStringLiteral("-c")
                  << QStringLiteral("full_page_writes=off") << QStringLiteral("-c")
                  << QStringLiteral("synchronous_commit=off");
    }
    // Placed after the defaults above, because postgres takes the last value given for a name: a
    // setting of fsync=on wins over fsync=off.
    for (const QString &setting : settings_)
        arguments << QStringLiteral("-c") << setting;
    server_->setArguments(arguments);
    server_->start();
    if (!server_->waitForStarted(startSeconds * 1000)) {
        error_ = QStringLiteral("postgres did not start: %1").arg(server_->errorString());
        return false;
    }
    // Asks for the postgres database that initdb creates, as the test database does not exist on
    // the first start.
    const QByteArray ping = connectionString(QStringLiteral("postgres")).toUtf8();
    const QDeadlineTimer deadline(startSeconds * 1000);
    // A started process is not yet a usable server: PQping reports OK only once connections are
    // accepted, and refuses during startup or recovery.
    while (PQping(ping.constData()) != PQPING_OK) {
        // Waiting on the process doubles as the pause between pings.
        if (server_->waitForFinished(20) || server_->state() == QProcess::NotRunning) {
            error_ = QStringLiteral("postgres stopped while starting:\n%1").arg(logTail());
            return false;
        }
        if (deadline.hasExpired()) {
            error_ = QStringLiteral("postgres did not accept connections within %1 s:\n%2").arg(startSeconds).arg(logTail());
            // stop() leaves error_ alone, so the message survives.
            stop();
            return false;
        }
    }
    return true;
}

// Runs once, from the constructor, and not in start(): after a restart the database and role are
// still in the cluster, and creating them again would fail. The role cannot log in itself and
// serves as a group.
bool PgTestServer::createDatabase()
{
    Connection admin;
    if (!admin.open(connectionString(QStringLiteral("postgres")))
        || !admin.run("CREATE DATABASE tarnwick_test")
        || !admin.run("CREATE ROLE password_login NOLOGIN")) {
        error_ = QStringLiteral("Cannot set up the test database: %1").arg(admin.lastError());
        return false;
    }
    return true;
}

// Steps up from one signal to the next, waiting at most 10 s, 5 s and 5 s, so the call can block
// for about 20 s. True means that no server process is left, also when none was ever started.
bool PgTestServer::stop()
{
    if (!server_ || server_->state() == QProcess::NotRunning)
        return true;
    // Read once while the process is alive, as QProcess reports 0 after it ends.
    const qint64 pid = server_->processId();
    // SIGINT is a fast shutdown, SIGQUIT an immediate one.
    for (const int signal : {SIGINT, SIGQUIT, SIGKILL}) {
        ::kill(pid_t(pid), signal);
        if (server_->waitForFinished(signal == SIGINT ? 10000 : 5000))
            return true;
    }
    return server_->state() == QProcess::NotRunning;
}

QString PgTestServer::logText() const
{
    QFile log(dir_.filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

QString PgTestServer::logTail() const
{
    QFile log(dir_.filePath(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly))
        return QStringLiteral("(no server log)");
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
    return lines.mid(std::max<qsizetype>(0, lines.size() - 20)).join(QLatin1Char('\n'));
}

} // namespace tarnwick::pg::testing
