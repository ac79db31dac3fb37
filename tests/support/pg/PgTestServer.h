#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <memory>

namespace tarnwick::pg::testing {

// A throwaway PostgreSQL cluster for one test program: initdb into a
// temporary folder, a server listening only on a Unix socket in that folder,
// one empty database. Stopped and removed when the object goes, and the
// server also dies with the test program if that is killed. PostgreSQL
// refuses to run as root, so under root the cluster belongs to the postgres
// user (or nobody).
//
// The database's own collation is linguistic (ICU "en"), so an ORDER BY that
// forgets COLLATE "C" shows up as lower case mixed in with upper case.
class PgTestServer {
public:
    static constexpr const char *database = "tarnwick_test";
    static constexpr const char *superuser = "tarnwick";
    // Members of this role log in with a password (SCRAM); everyone else is trusted.
    static constexpr const char *passwordGroup = "password_login";

    // Without `durable` the server skips fsync and waits for no commit to
    // reach the disk: tests run faster and lose nothing while the machine stays up.
    explicit PgTestServer(bool durable = false);
    // `settings` are further "name=value" server settings, given on the
    // server's command line after the cluster's own (the later one wins).
    PgTestServer(bool durable, QStringList settings);
    ~PgTestServer();
    PgTestServer(const PgTestServer &) = delete;
    PgTestServer &operator=(const PgTestServer &) = delete;

    bool isRunning() const;
    // Why the cluster could not be made or started, with the server's log.
    QString lastError() const { return error_; }
    // What the server has logged so far (its errors among it).
    QString logText() const;

    // A libpq connection string for the cluster's socket.
    QString connectionString(const QString &databaseName = database,
                             const QString &user = superuser) const;
    QString socketDirectory() const;
    int port() const { return port_; }
    QString binDirectory() const { return binDir_; }

    // Stops the server (fast shutdown, then immediate, then a kill) and
    // starts it again on the same data and socket.
    bool stop();
    bool start();

private:
    bool initCluster();
    bool createDatabase();
    std::unique_ptr<QProcess> process(const QString &program, bool dieWithParent) const;
    QString logTail() const;

    QTemporaryDir dir_;
    QString binDir_;
    QString error_;
    int port_ = 0;
    bool durable_ = false;
    QStringList settings_;
    bool dropPrivileges_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::unique_ptr<QProcess> server_;
};

} // namespace tarnwick::pg::testing

// For initTestCase(): starts the cluster into `server` (a unique_ptr) and
// connects `admin` to it; skips the test class when the server programs are
// not installed, fails it when the cluster does not start.
#define TARNWICK_START_PG_TEST_SERVER(server, admin)                                                         \
    do {                                                                                                     \
        server = std::make_unique<tarnwick::pg::testing::PgTestServer>();                                    \
        if (server->lastError().startsWith(QLatin1String("The PostgreSQL server programs")))                 \
            QSKIP(qPrintable(server->lastError()));                                                          \
        QVERIFY2(server->isRunning(), qPrintable(server->lastError()));                                      \
        QVERIFY2(admin.open(server->connectionString()), qPrintable(admin.lastError()));                     \
    } while (false)
