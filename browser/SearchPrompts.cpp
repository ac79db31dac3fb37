/*
 * Runs the search command's two questions as Qt widgets: a pop-up menu for the column, then a
 * modal dialog for the value. The menu's actions carry the answer as their data, which
 * chooseColumn() reads back after the menu closes. The catalogue entry is handled on the spot
 * through the callback kept in the base class, so the caller gets nullopt for it, just as for a
 * menu left without a choice.
 */
#include "SearchPrompts.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

namespace tarnwick {

std::unique_ptr<QMenu> createSearchMenu(QWidget *parent)
{
    auto menu = std::make_unique<QMenu>(parent);
    menu->setObjectName(QStringLiteral("searchMenu"));
    menu->addAction(QStringLiteral("&Description"))->setData(int(FileColumn::Description));
    menu->addAction(QStringLiteral("D&ate"))->setData(int(FileColumn::Date));
    menu->addAction(QStringLiteral("&Name"))->setData(int(FileColumn::FileName));
    // Left without data on purpose: chooseColumn() takes an action with no data as no choice.
    menu->addAction(QStringLiteral("E&xit"));
    menu->addAction(QStringLiteral("Find in &Catalogue..."))->setData(findInCatalogueData);
    return menu;
}

QString columnTitle(FileColumn column)
{
    switch (column) {
    case FileColumn::FileName:
        return QStringLiteral("File Name");
    case FileColumn::Date:
        return QStringLiteral("Date");
    case FileColumn::Description:
        return QStringLiteral("Description");
    }
    return {};
}

LocateValueDialog::LocateValueDialog(const QString &columnTitle, QWidget *parent)
    : QDialog(parent), edit_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("locateValueDialog"));
    setWindowTitle(QStringLiteral("Locate Value"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("&Value to locate in %1:").arg(columnTitle), this);
    label->setBuddy(edit_);
    edit_->setObjectName(QStringLiteral("locateValue"));
    // The hint is picked by the heading's text, so this literal has to match what columnTitle()
    // returns for the date column.
    auto *hint = new QLabel(
        columnTitle == QLatin1String("Date")
            ? QStringLiteral("A date, as the list shows it.")
            : QStringLiteral("Finds the first file whose value begins with this text, in any letter case."),
        this);
    hint->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(hint);
    layout->addWidget(buttons);
}

QString LocateValueDialog::value() const
{
    return edit_->text();
}

std::optional<FileColumn> QtSearchPrompts::chooseColumn(QWidget *parent, const QPoint &globalPos)
{
    const std::unique_ptr<QMenu> menu = createSearchMenu(parent);
    const QAction *chosen = menu->exec(globalPos);
    // Tested before the conversion below, because toInt() on this string gives 0, which would pass
    // for a column. The action belongs to the menu, so the menu has to live until its data is
    // read.
    if (chosen && chosen->data().typeId() == QMetaType::QString
        && chosen->data().toString() == findInCatalogueData) {
        findInCatalogue();
        return std::nullopt;
    }
    if (!chosen || !chosen->data().isValid())
        return std::nullopt;
    return static_cast<FileColumn>(chosen->data().toInt());
}

std::optional<QString> QtSearchPrompts::askValue(QWidget *parent, const QString &columnTitle)
{
    // exec() runs its own event loop, in which the parent can be destroyed and take the dialog
    // with it. QPointer then turns null, and neither value() nor delete touches a dead object.
    QPointer<LocateValueDialog> dialog = new LocateValueDialog(columnTitle, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return std::nullopt;
    const QString value = dialog->value();
    delete dialog;
    // An empty value counts as cancelled, even after OK.
    if (!accepted || value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace tarnwick
