#include "MenuForm.h"

#include "CatalogueInUse.h"
#include "FetchProgressWindow.h"
#include "ListingFetchCommand.h"
#include "TransferLogDownload.h"

#include "widgets/Eliding.h"

#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

// The menu window's status line: what the commands say, which catalogue
// this is, and its Catalogue and Help menus.

namespace tarnwick {

namespace {

// A button of the status line that opens its menu; Tab stays on the commands and sources.
QToolButton *menuButton(QWidget *parent, const char *name, const QString &text, const char *menuName)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(button);
    menu->setObjectName(QString::fromLatin1(menuName));
    button->setMenu(menu);
    return button;
}

// An entry that shows the window's own key for it; the window's shortcut acts on the key.
void showKey(QAction *action, const char *name, const QKeySequence &key)
{
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
}

} // namespace

void MenuForm::buildStatusBar()
{
    statusBar_ = new ElidingStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setSizeGripEnabled(false);
    // A little wider than the source box's right edge (6.20 in), so its frame shows.
    const QRect screen = inches(0, 0, 6.28, 2.85);
    statusBar_->showMessage(rt_.status.text());
    // An answer gets the whole line; the catalogue's name comes back once it is cleared.
    connect(&rt_.status, &StatusLine::changed, statusBar_, [this](const QString &text) {
        statusBar_->showMessage(text);
        catalogueNote_->setVisible(text.isEmpty());
    });
    indexingNote_ = new QLabel(QStringLiteral("Indexing the catalogue for Find in Catalogue (F3)..."), statusBar_);
    indexingNote_->setObjectName(QStringLiteral("indexingNote"));
    statusBar_->addPermanentWidget(indexingNote_);
    indexingNote_->hide();
    // Which catalogue this is stays in sight, beside what the commands say.
    auto *catalogue = new ElidingLabel(Qt::ElideMiddle, statusBar_);
    catalogue->setObjectName(QStringLiteral("catalogueNote"));
    catalogue->setText(catalogueInUse(config_.aliases));
    catalogue->setMaximumWidth(screen.width() / 2);
    catalogue->setMinimumWidth(screen.width() / 4);
    catalogueNote_ = catalogue;
    statusBar_->addPermanentWidget(catalogueNote_);
    catalogueNote_->setVisible(rt_.status.text().isEmpty());

    buildCatalogueMenu();
    helpButton_ = menuButton(statusBar_, "helpButton", QStringLiteral("Help"), "helpMenu");
    QMenu *menu = helpButton_->menu();
    showKey(menu->addAction(QStringLiteral("User Guide"), this, &MenuForm::showUserGuide), "userGuideAction",
            QKeySequence(Qt::Key_F1));
    QAction *about = menu->addAction(QStringLiteral("About Tarnwick"), this, [this] { commands_->about(); });
    about->setObjectName(QStringLiteral("aboutAction"));
    statusBar_->addPermanentWidget(helpButton_);

    const int statusHeight = statusBar_->sizeHint().height();
    statusBar_->setGeometry(0, screen.height(), screen.width(), statusHeight);
    setFixedSize(screen.width(), screen.height() + statusHeight);
}

void MenuForm::buildCatalogueMenu()
{
    catalogueButton_ = menuButton(statusBar_, "catalogueButton", QStringLiteral("Catalogue"), "catalogueMenu");
    QMenu *menu = catalogueButton_->menu();
    showKey(menu->addAction(QStringLiteral("Sources..."), this, &MenuForm::showSources), "sourcesAction",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    showKey(menu->addAction(QStringLiteral("Import from File..."), this, [this] { commands_->importFromFile(); }),
            "importFromFileAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    // The import of a fetched listing chooses its source, as a click on it would.
    fetch_ = new ListingFetchCommand(rt_, config_, [this](const QString &name) {
        const bool imported = commands_->importSource(name);
        showChoice();
        return imported;
    }, this);
    fetchWindow_ = new FetchProgressWindow(*fetch_, this);
    showKey(menu->addAction(QStringLiteral("Fetch Listing"), this,
                            [this] { fetch_->fetchSource(commands_->choice().chosenName()); }),
            "fetchListingAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    QAction *all = menu->addAction(QStringLiteral("Fetch All Listings"), this, [this] { fetch_->fetchAll(); });
    all->setObjectName(QStringLiteral("fetchAllListingsAction"));
    // Every file on the transfer log, as the browser's Download fetches one.
    downloadAll_ = new TransferLogDownload(rt_, config_, this);
    showKey(menu->addAction(QStringLiteral("Download All on the Transfer Log"), this,
                            [this] { downloadAll_->downloadAll(); }),
            "downloadAllAction", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    statusBar_->addPermanentWidget(catalogueButton_);
}

} // namespace tarnwick
