#pragma once

#include "FormLauncher.h"
#include "MenuCommands.h"

#include "shared/Configuration.h"
#include "runtime/Runtime.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QLabel;
class QStatusBar;
class QToolButton;

namespace tarnwick {

class ClickModifiers;
class FetchProgressWindow;
class ListingFetchCommand;
class TransferLogDownload;
class FindIndexer;

// The starting screen: five command buttons, the help area `Description` and
// the source buttons btn1 to btn6. The widgets only wire events to MenuCommands.
class MenuForm : public QWidget, private MenuWindow {
    Q_OBJECT
public:
    MenuForm(Runtime &runtime, const Configuration &config, FormLauncher &forms,
             QWidget *parent = nullptr);
    ~MenuForm() override;

    // The open handler: lists the sources and preselects the stored choice.
    void openMenu(const QString &startupProblems = {});

    MenuCommands &commands() { return *commands_; }
    // Find in Catalogue's index: the status line says while it is being
    // built or caught up.
    void setFindIndexer(FindIndexer *indexer);
    // F1 and Help's User Guide: the guide's window, made on first use.
    void showUserGuide();
    // Ctrl+Shift+S and Catalogue's Sources...: the Sources window, over the menu.
    void showSources();
    QWidget *sourcesWindow() const { return sources_; }
    // The source buttons read again, the chosen source kept where it still has one.
    void refreshSources();
    // Catalogue's Fetch Listing and Fetch All Listings.
    ListingFetchCommand &listingFetch() { return *fetch_; }
    QWidget *fetchWindow() const;
    TransferLogDownload &transferLogDownload() { return *downloadAll_; }

signals:
    // The close handler has run; the application may end.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void hideWindow() override { hide(); }
    void showWindow() override { show(); }
    void closeWindow() override { close(); }

    void buildScreen();
    QRect inches(double left, double top, double width, double height) const;
    void showChoice();
    void showSourceButtons();
    void buildCatalogueMenu();
    bool dropOnSource(int index, QEvent *event);
    void setHelp(const QString &text);
    void buildStatusBar();
    void fitLabels(const QStringList &labels);
    bool commandKey(QPushButton *button, QEvent *event);
    void recordShift(QAbstractButton *button, bool shiftDown);

    Runtime &rt_;
    const Configuration config_;
    std::unique_ptr<MenuCommands> commands_;
    QPushButton *viewResources_ = nullptr;
    QPushButton *dataImport_ = nullptr;
    QPushButton *transferLog_ = nullptr;
    QPushButton *clean_ = nullptr;
    QPushButton *exit_ = nullptr;
    QFrame *box_ = nullptr;
    QPlainTextEdit *description_ = nullptr;
    QFrame *sourceBox_ = nullptr;
    QWidget *sourceButtons_ = nullptr;
    QButtonGroup *group_ = nullptr;
    std::array<QRadioButton *, SourceChoice::buttonCount> btn_{};
    QStatusBar *statusBar_ = nullptr;
    QLabel *indexingNote_ = nullptr;
    QLabel *catalogueNote_ = nullptr;
    QToolButton *helpButton_ = nullptr;
    QToolButton *catalogueButton_ = nullptr;
    QPointer<QWidget> sources_;
    ListingFetchCommand *fetch_ = nullptr;
    FetchProgressWindow *fetchWindow_ = nullptr;
    TransferLogDownload *downloadAll_ = nullptr;
    QWidget *userGuide_ = nullptr;
    ClickModifiers *clicks_ = nullptr;
    bool closed_ = false;
    bool closeAfterClean_ = false; // closed while a Clean deleted
    BoxOwner boxOwner_{rt_.dialogs, this};
};

} // namespace tarnwick
