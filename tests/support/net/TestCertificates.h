#pragma once

#include <QString>

namespace tarnwick::net::testing {

// Certificates made with the openssl command for one test program, in a
// folder of its own: a CA that the client is told to trust, a server
// certificate for 127.0.0.1 signed by it, one signed by it for another
// name, and a self-signed one for 127.0.0.1 that nobody trusts.
class TestCertificates {
public:
    explicit TestCertificates(const QString &folder);

    bool isValid() const { return error_.isEmpty(); }
    QString lastError() const { return error_; }

    QString caFile() const { return path(QStringLiteral("ca.pem")); }
    QString goodCertificate() const { return path(QStringLiteral("good.pem")); }
    QString goodKey() const { return path(QStringLiteral("good.key")); }
    QString wrongNameCertificate() const { return path(QStringLiteral("wrongname.pem")); }
    QString wrongNameKey() const { return path(QStringLiteral("wrongname.key")); }
    QString selfSignedCertificate() const { return path(QStringLiteral("selfsigned.pem")); }
    QString selfSignedKey() const { return path(QStringLiteral("selfsigned.key")); }

private:
    QString path(const QString &name) const { return folder_ + u'/' + name; }
    bool openssl(const QStringList &arguments);
    bool signedBy(const QString &name, const QString &altName);

    QString folder_;
    QString error_;
};

} // namespace tarnwick::net::testing
