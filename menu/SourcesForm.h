#pragma once

#include "SourceEditor.h"

#include "runtime/Runtime.h"

#include <QDialog>

#include <map>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace tarnwick {

// The Sources window: the list of every source, and its fields to add,
// change or remove one. The widgets only wire events to SourceEditor; each
// field is labelled by its caption, which is also its accessible name, and
// a problem with it is said under it.
class SourcesForm : public QDialog {
    Q_OBJECT
public:
    SourcesForm(Runtime &runtime, const Aliases &aliases, QWidget *parent = nullptr);

    SourceEditor &editor() { return editor_; }
    // The field's control ("Source_Name", ... by objectName) and the line under it.
    QWidget *field(SourceField field) const { return fields_.at(field); }
    QLabel *message(SourceField field) const { return messages_.at(field); }

    void newSource();
    // True when the source was stored.
    bool save();
    void removeSource();
    // Closing with changes not stored asks first, as leaving them for another source does.
    void reject() override;

signals:
    // A source was added, changed or removed.
    void sourcesChanged();

private:
    void buildScreen();
    void showList(const QString &current);
    void showRow(int row);
    void pickRow(int row);
    // True when the entry shown may be left: nothing changed, the user let
    // the changes go, or they were stored.
    bool leaveEntry();
    void showEntry(const SourceEntry &entry);
    SourceEntry entry() const;
    void clearMessages();
    QString text(SourceField field) const;
    void setText(SourceField field, const QString &text);

    Runtime &rt_;
    SourceEditor editor_;
    QListWidget *list_ = nullptr;
    std::map<SourceField, QWidget *> fields_;
    std::map<SourceField, QLabel *> messages_;
    QPushButton *new_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *remove_ = nullptr;
    QPushButton *close_ = nullptr;
    int row_ = -1; // the row shown, -1 for a new source
    SourceEntry shown_; // as it was shown, to tell changes by
    BoxOwner boxOwner_{rt_.dialogs, this};
};

} // namespace tarnwick
