#pragma once

#include <QObject>

#include <functional>

class QAbstractButton;

namespace tarnwick {

// Hands on the keys (Shift, Ctrl) held at the release that clicks a button:
// the left mouse button let go over it, or Space let go while it has the
// focus. The button's clicked() follows, so its command sees the keys of its
// own click.
class ClickModifiers : public QObject {
    Q_OBJECT
public:
    using Record = std::function<void(QAbstractButton *button, Qt::KeyboardModifiers keys)>;
    ClickModifiers(Record record, QObject *parent);

    void watch(QAbstractButton *button);
    // A click the form makes itself, for a key the button does not click on.
    void click(QAbstractButton *button, Qt::KeyboardModifiers keys);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Record record_;
};

} // namespace tarnwick
