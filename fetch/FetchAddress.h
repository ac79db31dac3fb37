#pragma once

#include <QByteArray>
#include <QString>

namespace tarnwick::fetch {

// An address as the user gave it, checked before anything goes on the wire:
// http, https or ftp only, and no password in it (FTP passwords belong in
// ~/.netrc, where they are never shown or stored in the catalogue).
class FetchAddress {
public:
    explicit FetchAddress(const QString &url);

    bool isValid() const { return error_.isEmpty(); }
    // Why the address cannot be fetched, naming it (without any password).
    QString lastError() const { return error_; }
    // For messages: the address without a password.
    QString display() const { return display_; }
    // What libcurl is given (valid addresses only).
    QByteArray encoded() const { return encoded_; }
    bool isFtp() const { return ftp_; }

private:
    QString display_;
    QByteArray encoded_;
    QString error_;
    bool ftp_ = false;
};

} // namespace tarnwick::fetch
