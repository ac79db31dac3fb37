#pragma once

#include <QFile>
#include <QString>

namespace tarnwick {

// One download list line: path, "/", file name, two blanks, description, CR LF.
QByteArray transferLogLine(const QString &pathName, const QString &fileName,
                           const QString &description);

// The transfer log, opened for appending so earlier visits' lines stay.
class TransferLog {
public:
    explicit TransferLog(const QString &path) : file_(path) {}
    bool open();
    bool isOpen() const { return file_.isOpen(); }
    bool append(const QString &pathName, const QString &fileName, const QString &description);
    void close() { file_.close(); }
    QString path() const { return file_.fileName(); }

private:
    QFile file_;
};

} // namespace tarnwick
