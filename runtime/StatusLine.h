#pragma once

#include <QObject>
#include <QString>

namespace tarnwick {

// The one status line of the application. Windows that show it connect to
// changed() and display text().
class StatusLine : public QObject {
    Q_OBJECT
public:
    void show(const QString &text)
    {
        text_ = text;
        emit changed(text_);
    }
    void clear() { show(QString()); }
    QString text() const { return text_; }

signals:
    void changed(const QString &text);

private:
    QString text_;
};

} // namespace tarnwick
