#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>

class QWidget;

namespace tarnwick {

// Puts a help text into a form's help area when the pointer enters a control.
// Nothing clears it: the text stays until the pointer enters another control
// that has one.
class HoverHelp : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const QString &)>;
    HoverHelp(Show show, QObject *parent);

    void add(QWidget *widget, const QString &text);
    // A text that is read anew at each entry.
    void add(QWidget *widget, std::function<QString()> text);
    // A control whose parts have texts of their own (the columns of a list):
    // the text at a point of it, read as the pointer enters and moves, or none
    // to leave the help area as it is.
    void addParts(QWidget *widget, std::function<std::optional<QString>(QPoint)> textAt);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        std::function<std::optional<QString>(QPoint)> textAt;
        bool followsPointer = false;
    };
    void watch(QWidget *widget, Entry entry);

    Show show_;
    std::unordered_map<const QObject *, Entry> entries_;
};

} // namespace tarnwick
