/*
 * Makes keys and certificates by running the openssl command, one blocking call after another. The
 * constructor first creates the CA, then has signedBy() issue two server certificates from it, and
 * last makes the self-signed one. The first failure ends the sequence and stays in error_, which
 * isValid() looks at.
 */
#include "TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace tarnwick::net::testing {

namespace {
// Shared by every request, so each certificate gets a new P-256 key. With -nodes the key file has
// no passphrase and a server can load it without a prompt.
const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
}

TestCertificates::TestCertificates(const QString &folder) : folder_(folder)
{
    QDir().mkpath(folder_);
    if (!openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                 QStringList{QStringLiteral("-keyout"), path(QStringLiteral("ca.key")), QStringLiteral("-out"),
                             caFile(), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=Tarnwick test CA")}))
        return;
    if (!signedBy(QStringLiteral("good"), QStringLiteral("IP:127.0.0.1")) ||
        !signedBy(QStringLiteral("wrongname"), QStringLiteral("DNS:elsewhere.invalid")))
        return;
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
            QStringList{QStringLiteral("-keyout"), selfSignedKey(), QStringLiteral("-out"), selfSignedCertificate(),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                        QStringLiteral("subjectAltName=IP:127.0.0.1")});
}

// Makes a key and a signing request, then signs that request with the CA, whose files must exist
// by now. The alternative name comes from a file of its own through -extfile; clients check the
// host against it, not against the CN.
bool TestCertificates::signedBy(const QString &name, const QString &altName)
{
    const QString request = path(name + QStringLiteral(".csr"));
    const QString extensions = path(name + QStringLiteral(".ext"));
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=" + altName.toLatin1() + "\n") < 0) {
        error_ = QStringLiteral("cannot write %1").arg(extensions);
        return false;
    }
    // Flushes the text to disk before openssl reads it.
    ext.close();
    return openssl(QStringList{QStringLiteral("req")} + ecKey +
                   QStringList{QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
                               request, QStringLiteral("-subj"), QStringLiteral("/CN=") + name}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                    QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")),
                    QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path(name + QStringLiteral(".pem")),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), extensions});
}

bool TestCertificates::openssl(const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() also gives false when the program cannot be started or runs past 30 s;
    // errorString() then tells which, and openssl's own output follows it.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QStringLiteral("openssl %1 failed: %2 %3")
                     .arg(arguments.join(u' '), p.errorString(), QString::fromLocal8Bit(p.readAll()));
        return false;
    }
    return true;
}

} // namespace tarnwick::net::testing
