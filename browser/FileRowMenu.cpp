/*
 * Gives the file list a context menu and a copy key. The constructor hooks both to the view;
 * open() first moves the current row to the one under the pointer, and every entry then works on
 * the current row, either through a callback from the owner or through copy(). The callbacks are
 * called unchecked, so each must be set.
 */
#include "FileRowMenu.h"

#include "BrowserShortcuts.h"
#include "FileListModel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStringList>
#include <QTableView>

namespace tarnwick {

FileRowMenu::FileRowMenu(QTableView *view, Actions actions)
    : QObject(view), view_(view), actions_(std::move(actions))
{
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, &FileRowMenu::open);
    // WidgetShortcut limits the key to when the list itself has the focus, so text fields
    // elsewhere in the window keep their own copy key.
    auto *copyKeys = new QShortcut(QKeySequence::Copy, view_, nullptr, nullptr, Qt::WidgetShortcut);
    connect(copyKeys, &QShortcut::activated, this, [this] { copy(); });
}

QString FileRowMenu::copyText() const
{
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid())
        return {};
    QStringList cells;
    // The cells' display text is taken, so the date is copied in the user's short format.
    for (int column : {FileListModel::FileNameColumn, FileListModel::DateColumn,
                       FileListModel::DescriptionColumn})
        cells << current.siblingAtColumn(column).data().toString();
    return cells.join(QLatin1Char('\t'));
}

void FileRowMenu::copy() const
{
    const QString text = copyText();
    // With no current row the clipboard keeps what it had.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void FileRowMenu::open(const QPoint &position)
{
    // The signal gives the viewport's position.
    const QModelIndex under = view_->indexAt(position);
    if (!under.isValid())
        return; // below the last row: no file to act on
    // Only the row changes: with the current cell in the Description column, a click on row 7
    // makes row 7's Description current.
    view_->setCurrentIndex(under.siblingAtColumn(view_->currentIndex().isValid()
                                                     ? view_->currentIndex().column()
                                                     : FileListModel::FileNameColumn));
    if (menu_)
        menu_->close();
    auto *menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("fileRowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Add to &download list")), &QAction::triggered, this,
            [this] { actions_.addToDownloadList(); });
    connect(menu->addAction(QStringLiteral("&FTP")), &QAction::triggered, this,
            [this] { actions_.ftpFetch(); });
    QAction *downloadAction = menu->addAction(QStringLiteral("D&ownload"));
    downloadAction->setObjectName(QStringLiteral("downloadFile"));
    downloadAction->setShortcut(downloadKeys());
    connect(downloadAction, &QAction::triggered, this, [this] { actions_.download(); });
    menu->addSeparator();
    QAction *copyAction = menu->addAction(QStringLiteral("&Copy"));
    copyAction->setShortcut(QKeySequence::Copy);
    connect(copyAction, &QAction::triggered, this, [this] { copy(); });
    menu_ = menu;
    // popup() returns at once; the entries run later from their signals.
    menu->popup(view_->viewport()->mapToGlobal(position));
}

} // namespace tarnwick
