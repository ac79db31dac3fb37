#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>

class QWidget;

namespace tarnwick {

// Puts a help text into a form's help area when the pointer enters a control
// or the keyboard focus moves into it (onto it or onto a control inside it).
// Nothing clears it: the text stays until another control that has one is
// entered or takes the focus.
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
    // The text shown when `widget` takes the keyboard focus, for a control
    // whose pointer texts belong to another widget (a list's viewport).
    void addFocus(QWidget *widget, std::function<std::optional<QString>()> text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        std::function<std::optional<QString>(QPoint)> textAt;
        bool followsPointer = false;
    };
    void watch(QWidget *widget, Entry entry);
    void focusMoved(QWidget *now);

    Show show_;
    std::unordered_map<const QObject *, Entry> entries_;
    std::unordered_map<const QObject *, std::function<std::optional<QString>()>> focusTexts_;
};

} // namespace tarnwick
