#pragma once

#include "catalogue/FileList.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QMenu;
class QPoint;
class QWidget;

namespace tarnwick {

// The two questions the Search command asks: which column (the pop-up menu)
// and which value (the locate-value dialog). Tests answer them in place.
class SearchPrompts {
public:
    virtual ~SearchPrompts() = default;
    // What the pop-up's last entry, "Find in Catalogue...", does.
    void setFindInCatalogue(std::function<void()> open) { findInCatalogue_ = std::move(open); }
    void findInCatalogue() const
    {
        if (findInCatalogue_)
            findInCatalogue_();
    }
    // nullopt for "E&xit" or a menu closed without a choice.
    virtual std::optional<FileColumn> chooseColumn(QWidget *parent, const QPoint &globalPos) = 0;
    // nullopt when cancelled.
    virtual std::optional<QString> askValue(QWidget *parent, const QString &columnTitle) = 0;

private:
    std::function<void()> findInCatalogue_;
};

// The Search menu: "&Description", "D&ate", "&Name", "E&xit" and "Find in
// &Catalogue..."; each column's action has its FileColumn as int for data,
// "E&xit" none, the last one findInCatalogueData.
std::unique_ptr<QMenu> createSearchMenu(QWidget *parent);
inline const QString findInCatalogueData = QStringLiteral("findInCatalogue");

// The column heading the file list shows for a column.
QString columnTitle(FileColumn column);

// Asks for the value to locate in one column of the file list.
class LocateValueDialog : public QDialog {
    Q_OBJECT
public:
    LocateValueDialog(const QString &columnTitle, QWidget *parent = nullptr);
    QString value() const;
    QLineEdit *valueEdit() const { return edit_; }

private:
    QLineEdit *edit_;
};

class QtSearchPrompts final : public SearchPrompts {
public:
    std::optional<FileColumn> chooseColumn(QWidget *parent, const QPoint &globalPos) override;
    std::optional<QString> askValue(QWidget *parent, const QString &columnTitle) override;
};

} // namespace tarnwick
