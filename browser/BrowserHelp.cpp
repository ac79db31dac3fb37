/*
 * Gives the browser's widgets their help texts through one HoverHelp. The bands and buttons have
 * fixed texts, while the file list's text is worked out from a column each time. That column comes
 * from the pointer, from the current cell when the list gains the focus, or from a move of the
 * current cell.
 */
#include "BrowserHelp.h"

#include "BrowserTopBand.h"
#include "FileListModel.h"
#include "HelpTexts.h"

#include "widgets/HoverHelp.h"

#include <QComboBox>
#include <QFrame>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QTableView>
#include <QToolButton>

#include <optional>

namespace tarnwick {

namespace {
// An invalid index has column -1, so a point outside the cells ends in the default branch too.
std::optional<QString> columnHelp(int column)
{
    switch (column) {
    case FileListModel::FileNameColumn:
        return help::fileName();
    case FileListModel::DateColumn:
        return help::date();
    case FileListModel::DescriptionColumn:
        return help::description();
    default:
        return std::nullopt; // Seen In Last Upload and the empty area have no help text
    }
}
} // namespace

void addBrowserHelp(QWidget *window, const BrowserTopBand &top, QListWidget *categories, QTableView *files,
                    QFrame *bottomBand, std::function<void(const QString &)> show)
{
    auto *help = new HoverHelp(show, window);
    help->add(bottomBand, help::bottomBand());
    help->add(top.sourceField, help::sourceDescription());
    help->add(categories, help::categoryList());
    help->add(top.search, help::search());
    help->add(top.previousNew, help::previousNew());
    help->add(top.log, help::log());
    help->add(top.log1, help::log1());
    help->add(top.reportButton, help::reportButton());
    help->add(top.ok, help::ok());
    // Registered on the viewport because indexAt() takes viewport coordinates.
    help->addParts(files->viewport(),
                   [files](QPoint position) { return columnHelp(files->indexAt(position).column()); });
    help->addFocus(files, [files] {
        const QModelIndex current = files->currentIndex();
        // A list with no current cell yet gets the text of column 0.
        return columnHelp(current.isValid() ? current.column() : 0);
    });
    // Moving between cells leaves the focus where it is, so these moves need their own connection.
    // The view must already have its model, as setModel() would bring a new selection model.
    QObject::connect(files->selectionModel(), &QItemSelectionModel::currentChanged, window,
                     [files, show](const QModelIndex &current) {
                         // Without the focus test, a current cell set by the program would replace
                         // the help line's text. A column without help leaves the earlier text
                         // standing.
                         if (files->hasFocus() && current.isValid()) {
                             if (const std::optional<QString> text = columnHelp(current.column()))
                                 show(*text);
                         }
                     });
}

} // namespace tarnwick
