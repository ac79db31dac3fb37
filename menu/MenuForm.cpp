/*
 * Builds the menu window and joins its widgets to MenuCommands, which does the work behind them.
 * Button clicks and shortcuts mostly call straight into the commands, while the Shift state over
 * three of the buttons is recorded in them separately. The chosen source lives in the commands'
 * SourceChoice: a radio button that becomes checked writes its number there, and showChoice() sets
 * the buttons from it. openMenu() has to run before any source shows, since the radio buttons are
 * built hidden and without text. Closing passes through closeEvent(), which waits for a running
 * Clean and otherwise closes the commands once.
 */
#include "MenuForm.h"

#include "FetchProgressWindow.h"
#include "ListingFetchCommand.h"
#include "TransferLogDownload.h"
#include "MenuIcons.h"
#include "SourcesForm.h"
#include "UserGuide.h"

#include "catalogue/FindIndexer.h"
#include "runtime/PlainText.h"
#include "widgets/ClickModifiers.h"
#include "widgets/HoverHelp.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

namespace tarnwick {

namespace {
// Top edges in inches. buttonTops runs in step with the commands table in buildScreen(), and
// sourceTops needs an entry for each of the SourceChoice::buttonCount radio buttons, so a new
// button needs a new entry here.
constexpr double buttonTops[] = {0.11, 0.63, 1.15, 1.68, 2.20};
constexpr double sourceTops[] = {0.07, 0.43, 0.80, 1.16, 1.51, 1.89};

// Qt takes a single & in a button's text as the mark of a shortcut letter and doesn't draw it.
// Doubling keeps it visible: "R&D" is set as "R&&D" and reads "R&D".
QString withoutMnemonics(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// A long description draws every label smaller, down to three quarters of
// the size, rather than cut off; all in one size, so the list reads as one.
// The tool tips always hold them whole.
void MenuForm::fitLabels(const QStringList &labels)
{
    QRadioButton *first = btn_.front();
    // The starting size comes from the parent widget and not from a button, whose font an earlier
    // call may have shrunk. So labels that become shorter after a refresh get their full size
    // back.
    QFont font = sourceButtons_->font();
    const qreal full = font.pointSizeF();
    const int indicator = first->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, first)
        + first->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, first) + 4;
    // The width left for text once the radio indicator, its spacing and 4 pixels of slack are
    // taken off. The first button stands for all of them, as they are built with the same width.
    const int room = first->width() - indicator;
    const auto fits = [&](const QFont &f) {
        const QFontMetrics metrics(f);
        for (const QString &label : labels) {
            if (metrics.horizontalAdvance(label) > room)
                return false;
        }
        return true;
    };
    // Tries sizes in half-point steps and stops at the first that fits. From 10 points it tries
    // 10, 9.5, 9, 8.5, 8 and 7.5; if none fits, the last one tried stays in the font. A font set
    // in pixels reports a point size of -1, so the loop is skipped and the font is used unchanged.
    for (qreal size = full; size >= full * 0.75 && full > 0; size -= 0.5) {
        font.setPointSizeF(size);
        if (fits(font))
            break;
    }
    for (QRadioButton *button : btn_)
        button->setFont(font);
}

// The commands keep a reference to this form as their MenuWindow, and the form owns the commands,
// so neither is used without the other.
MenuForm::MenuForm(Runtime &runtime, const Configuration &config, FormLauncher &forms,
                   QWidget *parent)
    : QWidget(parent), rt_(runtime), config_(config),
      commands_(std::make_unique<MenuCommands>(runtime, config, forms, static_cast<MenuWindow &>(*this)))
{
    setObjectName(QStringLiteral("menu"));
    setWindowTitle(QStringLiteral("Tarnwick"));
    buildScreen();
}

MenuForm::~MenuForm() = default;

// Turns a place in inches into pixels by the screen's logical resolution, each way by its own. At
// 96 dots per inch, inches(0.11, 0.63, 1.72, 0.49) gives x 11, y 60, width 165 and height 47.
QRect MenuForm::inches(double left, double top, double width, double height) const
{
    const double x = logicalDpiX();
    const double y = logicalDpiY();
    return {qRound(left * x), qRound(top * y), qRound(width * x), qRound(height * y)};
}

void MenuForm::buildScreen()
{
    // Each row refers to the member pointer itself, so the loop below fills in viewResources_,
    // dataImport_ and the rest through c.button, even though the table is const. Rows stand in the
    // order shown on screen, top to bottom.
    struct Command {
        QPushButton *&button;
        const char *name;
        const char *caption;
        MenuIcon icon;
    };
    const Command commands[] = {
        {viewResources_, "ViewResources_Button", "View Resources", MenuIcon::ViewResources},
        {dataImport_, "Data_Import_Button", "Data Import", MenuIcon::DataImport},
        {transferLog_, "TransferLog_Button", "View Transfer Log", MenuIcon::TransferLog},
        {clean_, "Clean_Button", "Clean Previous Ver.", MenuIcon::Clean},
        {exit_, "Exit_Button", "Exit", MenuIcon::Exit},
    };
    const int iconSide = inches(0, 0, 0.25, 0).width();
    for (std::size_t i = 0; i < std::size(commands); ++i) {
        const Command &c = commands[i];
        c.button = new QPushButton(menuIcon(c.icon), QString::fromLatin1(c.caption), this);
        c.button->setObjectName(QString::fromLatin1(c.name));
        c.button->setIconSize(QSize(iconSide, iconSide));
        // Return is dealt with in commandKey(), so the button must not also react to it by itself.
        c.button->setAutoDefault(false);
        c.button->setGeometry(inches(0.11, buttonTops[i], 1.72, 0.49));
        c.button->installEventFilter(this);
    }
    clicks_ = new ClickModifiers(
        [this](QAbstractButton *button, Qt::KeyboardModifiers keys) {
            recordShift(button, keys.testFlag(Qt::ShiftModifier));
        },
        this);
    // Only these three commands have a Shift flag in MenuCommands; recordShift() ignores any other
    // button.
    for (QPushButton *button : {dataImport_, clean_, transferLog_})
        clicks_->watch(button);
    connect(viewResources_, &QPushButton::clicked, this, [this] { commands_->viewResources(); });
    connect(dataImport_, &QPushButton::clicked, this, [this] { commands_->dataImport(); });
    connect(transferLog_, &QPushButton::clicked, this, [this] { commands_->viewTransferLog(); });
    // The window may be asked to close while the deletes run. closeEvent() then refuses and sets
    // closeAfterClean_, and the close is made good here, once the command has returned.
    connect(clean_, &QPushButton::clicked, this, [this] {
        commands_->cleanPreviousVersion();
        if (closeAfterClean_)
            close();
    });
    connect(exit_, &QPushButton::clicked, this, [this] { commands_->exit(); });

    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("box"));
    box_->setFrameShape(QFrame::Box);
    box_->setGeometry(inches(1.93, 0.11, 2.33, 2.04));
    description_ = new QPlainTextEdit(box_);
    description_->setObjectName(QStringLiteral("Description"));
    description_->setReadOnly(true);
    description_->setFocusPolicy(Qt::NoFocus); // Tab moves between commands and sources
    description_->setFrameShape(QFrame::NoFrame);
    description_->setGeometry(inches(0.06, 0.05, 2.19, 1.93));

    auto *headingBox = new QFrame(this);
    headingBox->setObjectName(QStringLiteral("headingBox"));
    headingBox->setFrameShape(QFrame::Box);
    headingBox->setGeometry(inches(4.36, 0.10, 1.83, 0.19));
    auto *heading = new QLabel(QStringLiteral("Information Source:"), headingBox);
    heading->setObjectName(QStringLiteral("sourceHeading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    heading->setGeometry(headingBox->rect().adjusted(4, 1, -2, -1));

    sourceBox_ = new QFrame(this);
    sourceBox_->setObjectName(QStringLiteral("sourceBox"));
    sourceBox_->setFrameShape(QFrame::Box);
    sourceBox_->setGeometry(inches(4.36, 0.29, 1.84, 2.40));
    sourceButtons_ = new QWidget(sourceBox_);
    sourceButtons_->setObjectName(QStringLiteral("sourceButtons"));
    sourceButtons_->setGeometry(inches(0.07, 0.01, 1.70, 2.33));
    group_ = new QButtonGroup(this);
    // Buttons are numbered from 1 in the group and in SourceChoice, but from 0 in btn_ and the
    // labels. The first button is btn_[0], has id 1 and stores the value "1".
    for (int i = 0; i < SourceChoice::buttonCount; ++i) {
        auto *button = new QRadioButton(sourceButtons_);
        button->setObjectName(QStringLiteral("btn%1").arg(i + 1));
        button->setGeometry(inches(0.01, sourceTops[i], 1.69, 0.38));
        button->hide();
        button->setAcceptDrops(true); // a listing dropped on it is imported into the source
        button->installEventFilter(this);
        group_->addButton(button, i + 1);
        btn_[std::size_t(i)] = button;
        if (i > 0) {
            auto *line = new QFrame(sourceButtons_);
            line->setObjectName(QStringLiteral("separator%1").arg(i + 1));
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            const QRect place = inches(0.01, sourceTops[i] - 0.02, 1.69, 0.01);
            // The height is fixed at one pixel, because 0.01 inch could round to nothing on a
            // coarse screen or to two pixels on a fine one.
            line->setGeometry(place.x(), place.y(), place.width(), 1);
        }
    }
    // The signal comes for the button that goes off as well as for the one that goes on. Only the
    // latter is stored, so clearing every button in showChoice() leaves the stored value alone.
    // Buttons checked from code come through here too, which dropOnSource() relies on.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            commands_->choice().setValue(QString::number(id));
    });

    // Tab walks the commands top to bottom, then the chosen source (the
    // arrows move between the sources), and round again.
    QWidget *previous = exit_;
    setTabOrder(viewResources_, dataImport_);
    setTabOrder(dataImport_, transferLog_);
    setTabOrder(transferLog_, clean_);
    setTabOrder(clean_, exit_);
    for (QRadioButton *button : btn_) {
        setTabOrder(previous, button);
        previous = button;
    }

    auto *help = new HoverHelp([this](const QString &text) { setHelp(text); }, this);
    help->add(viewResources_, MenuCommands::viewResourcesHelp());
    // This text is asked for through a function, as dataImportHelp() depends on the state of the
    // commands; the other help texts are static.
    help->add(dataImport_, [this] { return commands_->dataImportHelp(); });
    help->add(transferLog_, MenuCommands::transferLogHelp());
    help->add(clean_, MenuCommands::cleanHelp());
    help->add(exit_, MenuCommands::exitHelp());
    help->add(sourceBox_, MenuCommands::sourceBoxHelp());

    buildStatusBar();
    help->add(catalogueButton_, MenuCommands::catalogueHelp());

    auto *find = new QShortcut(QKeySequence(Qt::Key_F3), this);
    find->setObjectName(QStringLiteral("findInCatalogueKey"));
    connect(find, &QShortcut::activated, this, [this] { commands_->findInCatalogue(); });
    auto *sources = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
    sources->setObjectName(QStringLiteral("sourcesKey"));
    connect(sources, &QShortcut::activated, this, &MenuForm::showSources);
    auto *fromFile = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), this);
    fromFile->setObjectName(QStringLiteral("importFromFileKey"));
    connect(fromFile, &QShortcut::activated, this, [this] { commands_->importFromFile(); });
    auto *fetchKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), this);
    fetchKey->setObjectName(QStringLiteral("fetchListingKey"));
    connect(fetchKey, &QShortcut::activated, this, [this] { fetch_->fetchSource(commands_->choice().chosenName()); });
    auto *downloadAllKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), this);
    downloadAllKey->setObjectName(QStringLiteral("downloadAllKey"));
    connect(downloadAllKey, &QShortcut::activated, this, [this] { downloadAll_->downloadAll(); });
    auto *guide = new QShortcut(QKeySequence(Qt::Key_F1), this);
    guide->setObjectName(QStringLiteral("userGuideKey"));
    connect(guide, &QShortcut::activated, this, &MenuForm::showUserGuide);
}

QWidget *MenuForm::fetchWindow() const
{
    return fetchWindow_;
}

void MenuForm::showSources()
{
    // Only one sources form is opened at a time: while sources_ is set, the shortcut just brings
    // that form to the front.
    if (sources_) {
        sources_->raise();
        sources_->activateWindow();
        return;
    }
    auto *form = new SourcesForm(rt_, config_.aliases, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &SourcesForm::sourcesChanged, this, &MenuForm::refreshSources);
    sources_ = form;
    form->open();
}

// The choice is carried over by name, because a changed list can move a source to another button.
// The name must be taken before open() reads the sources again, and put back before the buttons
// are redrawn from the choice.
void MenuForm::refreshSources()
{
    const QString chosen = commands_->choice().chosenName();
    commands_->open();
    commands_->choice().keepChoice(chosen);
    showSourceButtons();
}

void MenuForm::showUserGuide()
{
    // Built on first use and then kept for later calls, as a child of the menu.
    if (!userGuide_)
        userGuide_ = new UserGuideWindow(this);
    userGuide_->show();
    userGuide_->raise();
    userGuide_->activateWindow();
}

void MenuForm::setFindIndexer(FindIndexer *indexer)
{
    if (!indexer)
        return;
    // Connected first and then set from the current state, since indexing may have begun before
    // the indexer was handed over and no signal would tell of that.
    connect(indexer, &FindIndexer::indexingChanged, indexingNote_, &QLabel::setVisible);
    indexingNote_->setVisible(indexer->isIndexing());
}

// The order matters: open() supplies the labels and the choice, showSourceButtons() makes the used
// buttons visible, and only then can one of them take the focus. With no button chosen, the focus
// goes to View Resources.
void MenuForm::openMenu(const QString &startupProblems)
{
    commands_->open(startupProblems);
    showSourceButtons();
    // The keyboard starts on the chosen source, as the pointer would.
    const int chosen = commands_->choice().chosenButton();
    QWidget *start = chosen > 0 ? static_cast<QWidget *>(btn_[std::size_t(chosen - 1)]) : viewResources_;
    start->setFocus(Qt::OtherFocusReason);
}

void MenuForm::showSourceButtons()
{
    const QStringList &labels = commands_->choice().labels();
    // Buttons beyond the list are emptied and hidden, and sources beyond the last button get none.
    // With four labels, buttons 1 to 4 show and the rest disappear.
    for (int i = 0; i < SourceChoice::buttonCount; ++i) {
        QRadioButton *button = btn_[std::size_t(i)];
        const bool used = i < labels.size();
        button->setText(used ? withoutMnemonics(labels.at(i)) : QString());
        button->setToolTip(used ? plainToolTip(labels.at(i)) : QString());
        button->setVisible(used);
    }
    // The labels are measured without the doubled &, which is how they are drawn.
    fitLabels(labels.mid(0, SourceChoice::buttonCount));
    showChoice();
}

void MenuForm::showChoice()
{
    const int chosen = commands_->choice().chosenButton();
    if (chosen > 0) {
        btn_[std::size_t(chosen - 1)]->setChecked(true);
        return;
    }
    // A blank value, or one beyond the buttons, shows no button chosen.
    group_->setExclusive(false);
    // An exclusive group refuses to uncheck its checked button, so exclusivity is off for just as
    // long as this loop runs.
    for (QRadioButton *button : btn_)
        button->setChecked(false);
    group_->setExclusive(true);
}

void MenuForm::setHelp(const QString &text)
{
    description_->setPlainText(text);
}

void MenuForm::recordShift(QAbstractButton *button, bool shiftDown)
{
    // For Data Import the flag is reversed: Shift held means that sleepDuringImport() becomes
    // false. The other two store the Shift state as it is.
    if (button == dataImport_)
        commands_->dataImportReleased(shiftDown);
    else if (button == clean_)
        commands_->cleanReleased(shiftDown);
    else if (button == transferLog_)
        commands_->transferLogReleased(shiftDown);
}

// Return or Enter on a focused command clicks it, with the Shift state of that
// press; Space clicks it as any button.
bool MenuForm::commandKey(QPushButton *button, QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    // Repeats are passed over so that a key held down clicks once. Returning false lets the button
    // handle the event itself, which is how Space still works.
    if (key->isAutoRepeat() || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    clicks_->click(button, key->modifiers());
    return true;
}

// Sees the events of the source buttons and the command buttons before they do. On a source button
// it takes over drags and watches for the right click; on a command button it looks only at key
// presses. Returning true keeps the event from the button.
bool MenuForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    for (int i = 0; i < SourceChoice::buttonCount; ++i) {
        QRadioButton *button = btn_[std::size_t(i)];
        if (watched != button)
            continue;
        if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)
            return dropOnSource(i, event);
        if (type == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QStringList &labels = commands_->choice().labels();
            // The box appears only when the right button is let go over the source button, so
            // moving off it before release cancels. The index check keeps labels.at(i) within the
            // list.
            if (mouse->button() == Qt::RightButton && button->rect().contains(mouse->position().toPoint())
                && i < labels.size())
                commands_->showImportInfo(labels.at(i));
        }
        return false;
    }
    auto *button = qobject_cast<QPushButton *>(watched);
    if (button && type == QEvent::KeyPress)
        return commandKey(button, event);
    return QWidget::eventFilter(watched, event);
}

namespace {
// The one local file a drag carries; "" for anything else.
QString droppedFile(const QMimeData *data)
{
    // Several files, or a web address, count as no file, so dropOnSource() turns them down.
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls().front().isLocalFile())
        return {};
    return data->urls().front().toLocalFile();
}
} // namespace

bool MenuForm::dropOnSource(int index, QEvent *event)
{
    // The cast holds for all three events passed in, as Qt's drag enter and drag move events
    // derive from QDropEvent.
    auto *drop = static_cast<QDropEvent *>(event);
    const QString file = droppedFile(drop->mimeData());
    if (file.isEmpty() || index >= commands_->choice().labels().size()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // Entering and moving only show that the file would be taken; the choice changes and the
    // import starts on the drop alone.
    if (event->type() != QEvent::Drop)
        return true;
    // Checking the button stores its source as the chosen one through the group's signal, before
    // importFile() runs on the chosen source. A drop on index 2 stores "3".
    btn_[std::size_t(index)]->setChecked(true);
    // After the drop has ended: the import's questions and form wait for the user.
    QTimer::singleShot(0, this, [this, file] { commands_->importFile(file); });
    return true;
}

void MenuForm::closeEvent(QCloseEvent *event)
{
    // A Clean's deletes are running: the menu closes after them.
    if (commands_->isCleaning()) {
        closeAfterClean_ = true;
        event->ignore();
        return;
    }
    // A window can receive more than one close event, so closed_ makes sure that the commands are
    // closed and closed() is emitted a single time.
    if (!closed_) {
        closed_ = true;
        commands_->close();
        emit closed();
    }
    event->accept();
}

} // namespace tarnwick
