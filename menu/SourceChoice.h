#pragma once

#include "catalogue/Aliases.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// The menu's list of information sources and the user's choice among them:
// up to six labelled buttons in SOURCE.DB's order, the description-to-name
// map, and the value of the button group ("1" to "6", blank, or above).
class SourceChoice {
public:
    static constexpr int buttonCount = 6;

    explicit SourceChoice(const Aliases &aliases) : aliases_(aliases) {}

    // Reads SOURCE.DB in table order and preselects the last record holding
    // "Yes". False, with lastError() naming the file and the problem, when
    // the table cannot be read; no source is listed then.
    bool open();
    QString lastError() const { return error_; }

    // Labels of btn1 up to btn6; the list is as long as the buttons shown.
    const QStringList &labels() const { return labels_; }
    const QMap<QString, QString> &sourceNames() const { return sourceNames_; }

    QString value() const { return value_; }
    void setValue(const QString &value) { value_ = value; }
    // Chooses the button of the source of that name again after open(); none
    // when it has no button now.
    void keepChoice(const QString &sourceName);
    // The chosen button, 1 to 6, or 0 when none is.
    int chosenButton() const;

    // The chosen button's label, or "" when no source is chosen.
    QString getInfoSourceText() const;
    // sourceNames at the chosen description.
    QString chosenName() const;

    struct ImportInfo {
        QString title;
        QString text;
    };
    // The last import facts of the first record with that description.
    std::optional<ImportInfo> importInfo(const QString &textName) const;

    // Moves "Selected" to the chosen source; without a choice, or when the
    // table does not open, SOURCE.DB stays as it was. NotWritable, with
    // lastError() naming the folder and why, when a change was due but this
    // user may not write to SOURCE.DB.
    enum class Store { Unchanged, Stored, NotWritable, Failed };
    Store storeChoice();

private:
    Aliases aliases_;
    QStringList labels_;
    QMap<QString, QString> sourceNames_;
    QString value_;
    QString error_;
};

} // namespace tarnwick
