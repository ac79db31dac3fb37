#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace tarnwick::fetch {

// Looks at a body as it arrives, so that a fetch can refuse it before it
// replaces a good file: an HTML page where a listing was expected (a login or
// error page sent with status 200), or gzip data that does not inflate to
// its end. Inflates into a scratch buffer and keeps nothing: one pass.
class BodyCheck {
public:
    struct Expect {
        bool listing = false; // refuse HTML
        bool gzip = false;    // must inflate completely
    };
    explicit BodyCheck(Expect expect);
    ~BodyCheck();
    BodyCheck(const BodyCheck &) = delete;
    BodyCheck &operator=(const BodyCheck &) = delete;

    // False once the body is refused; reason() says why.
    bool feed(const char *data, qsizetype size);
    // After the last byte: false when the body ended where it may not.
    bool finish();
    QString reason() const { return reason_; }

private:
    bool sniffHtml();
    bool inflate(const char *data, qsizetype size);
    bool settleDamage();

    struct Zlib;
    Expect expect_;
    QByteArray head_;
    bool sniffed_ = false;
    std::unique_ptr<Zlib> z_;
    qint64 consumed_ = 0;
    QString damage_; // gzip damage found while the start is not yet sniffed
    QString reason_;
};

// Whether a Content-Type names an HTML page.
bool isHtmlContentType(const QByteArray &contentType);

} // namespace tarnwick::fetch
