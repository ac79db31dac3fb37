#include "FileListView.h"

#include "FileColumns.h"
#include "FileListModel.h"
#include "Inches.h"

#include "widgets/Eliding.h"

#include <QHeaderView>
#include <QSplitter>
#include <QTableView>

namespace tarnwick {

FileListView FileListView::build(QSplitter *splitter, FileListModel &model, const Inches &in)
{
    auto *files = new QTableView(splitter);
    files->setObjectName(QStringLiteral("FILES"));
    files->setAccessibleName(QStringLiteral("Files"));
    files->setModel(&model);
    // About 2.2 in at the start; less when the category list is given more rows.
    files->setMinimumSize(in.x(6.3), in.y(1.2));
    files->setSelectionMode(QAbstractItemView::SingleSelection);
    files->setSelectionBehavior(QAbstractItemView::SelectRows);
    files->setEditTriggers(QAbstractItemView::NoEditTriggers);
    files->setWordWrap(false);
    // Tab and Shift+Tab leave the list; the arrows move inside it.
    files->setTabKeyNavigation(false);
    files->setAlternatingRowColors(false);
    files->verticalHeader()->hide();
    files->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    files->verticalHeader()->setDefaultSectionSize(files->fontMetrics().height() + 4);
    files->horizontalHeader()->setStretchLastSection(false);
    files->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    auto *cells = new ElidingItemDelegate(files);
    cells->setElideMode(FileListModel::FileNameColumn, Qt::ElideMiddle);
    files->setItemDelegate(cells);
    auto *columns = new FileColumns(files, {in.x(1.11), in.x(0.71), 0, in.x(1.5)});
    // Pointer moves come through with no button held: the help line follows
    // the column under the pointer.
    files->viewport()->setMouseTracking(true);
    return {files, columns};
}

} // namespace tarnwick
