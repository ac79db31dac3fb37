/*
 * Shows a running import in a window and turns the user's actions into calls on the driver.
 * Control goes round in a loop: the timer's timeouts call the driver's tick(), and the driver
 * answers through the ImportScreen interface, whose implementation here moves the bar, sets texts
 * and stops the timer. The constructor only builds widgets and hands their pointers to that
 * screen; nothing runs until start(). At the end the screen marks the form finished and queues its
 * signal. Long closing work runs on a second thread that uses the driver's tables, so the form
 * waits for it before it goes.
 */
#include "ImportForm.h"

#include "ImportDriver.h"

#include "catalogue/CatalogueStore.h"
#include "runtime/PlainText.h"
#include "widgets/Eliding.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace {
// A 0x00BBGGRR colour value.
QColor fromBgr(int value)
{
    // The lowest byte is red: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

// After a run that stopped early, what of it the catalogue keeps.
QString keptAfterStop(const Aliases &aliases, const ImportState &state)
{
    qint64 files = 0;
    // Counts through a catalogue opened here, not through the driver's own tables. If a table does
    // not open or a search gives nothing back, the empty list stands in for it and adds 0.
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(aliases);
    const auto categories = catalogue->open(Table::Category) && catalogue->open(Table::Files)
        ? catalogue->categoriesOf(state.THESOURCENAME)
        : std::nullopt;
    for (const CategoryRecord &category : categories.value_or(std::vector<CategoryRecord>{}))
        files += qint64(catalogue->filesOf(state.THESOURCENAME, category.pathName).value_or(std::vector<FileRecord>{}).size());
    // %L writes the numbers with the locale's digit grouping. The last arg() call fills %4 and %5
    // in one pass, so a source name that itself contains something like %1 stays as it is.
    return QStringLiteral("The import stopped after %L1 %2 of the index; the catalogue keeps %L3 %4 of %5.")
        .arg(state.RECORDSREAD)
        .arg(state.RECORDSREAD == 1 ? QStringLiteral("line") : QStringLiteral("lines"))
        .arg(files)
        .arg(files == 1 ? QStringLiteral("file") : QStringLiteral("files"), state.THESOURCENAME);
}

// One decimal place: 0.4567 becomes 45.7%.
QString percentText(double fraction)
{
    return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%');
}
} // namespace

// The driver's view of the window. The widget pointers are filled in by the form's constructor and
// belong to their Qt parents, so no method here may run before that constructor has set them.
class FormScreen final : public ImportScreen {
public:
    ImportForm *form = nullptr;
    QTimer *timer = nullptr;
    QLabel *description = nullptr;
    QFrame *background = nullptr;
    QFrame *box = nullptr;
    QLabel *percent = nullptr;
    QLabel *descriptionDisplay = nullptr;
    QLabel *fileNameRead = nullptr;
    QLabel *noYield = nullptr;
    QLabel *yield = nullptr;
    QLabel *sleepEvery = nullptr;
    bool finished = false;
    std::function<void()> stopped; // before control goes back
    QSize track; // Background as measured when the page opened; empty before

    void setModal(bool modal) override
    {
        // Qt applies a changed modality only when the window is next shown, so this has to come
        // before show().
        form->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    void setTitle(const QString &title) override { form->setWindowTitle(plainWindowTitle(title)); }
    void setDescription(const QString &text) override
    {
        description->setText(text);
        // A path that wraps onto more lines makes the window taller.
        form->layout()->activate();
        // The layout was activated just above so that width and height here are those of the new
        // text. With 60 pixels needed and 40 there, the window grows by 20; a shorter text later
        // does not shrink it again.
        const int needed = description->heightForWidth(description->width());
        if (needed > description->height())
            form->resize(form->width(), form->height() + needed - description->height());
    }
    void resetBox() override
    {
        box->setGeometry(0, 0, 0, 0);
        box->hide();
        track = background->size();
    }
    void setBoxColour(int colour) override
    {
        // The property only keeps the number as given; the palette does the painting, and its
        // Window role shows because the box fills its own background.
        box->setProperty("colour", colour);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, fromBgr(colour));
        box->setPalette(palette);
    }
    void setPercent(double fraction) override
    {
        // placeBar() reads the fraction back from this property, so it is set before the bar is
        // placed.
        percent->setProperty("value", fraction);
        percent->setText(percentText(fraction));
        placeBar();
        box->show();
        // The text must lie above the bar, or the growing bar would cover it.
        percent->raise();
    }
    // The bar spans the track's width times Percent, at its top left corner;
    // the track is the Background as it is now, the window may have grown.
    void placeBar()
    {
        track = background->size();
        percent->setGeometry(QRect(QPoint(0, 0), track));
        // A box just reset stays at zero size while the fraction is 0. The second test serves
        // while the box is not visible yet, as before the first show(). Example: a track 300 wide
        // at 0.333 gives 99.9, rounded to a bar of 100.
        if (box->isVisible() || percent->property("value").toDouble() > 0)
            box->setGeometry(0, 0, int(std::lround(track.width() * percent->property("value").toDouble())),
                             track.height());
    }
    void setCategoryShown(const QString &text) override { descriptionDisplay->setText(text); }
    void setFileNameRead(const QString &text) override { fileNameRead->setText(text); }
    void setSleepEvery(const QString &text) override
    {
        sleepEvery->setText(text);
        // The plate holds the number and no more, centred on the arrows.
        const QFontMetrics metrics(sleepEvery->font());
        // An empty text is measured as one digit so the plate keeps a sensible size. The 4 extra
        // pixels leave 2 on each side of the centred number.
        const QSize plate(metrics.horizontalAdvance(text.isEmpty() ? QStringLiteral("0") : text) + 4,
                          metrics.height());
        // A number wider than the picture widens its frame rather than being cut.
        QWidget *frame = yield->parentWidget();
        // Both pictures lie in the frame without a layout, so they have to be resized by hand
        // along with it.
        if (plate.width() > frame->width()) {
            frame->setFixedWidth(plate.width());
            yield->setGeometry(frame->rect());
            noYield->setGeometry(frame->rect());
        }
        // Read after the possible widening, so the plate is centred in the final size. A 28 by 16
        // plate in a 48 by 38 picture lands at 10, 11.
        const QRect picture = yield->rect();
        sleepEvery->setGeometry(QRect(QPoint((picture.width() - plate.width()) / 2, (picture.height() - plate.height()) / 2),
                                      plate));
        // The pictures say in words what kind of run this is and what the number means.
        const QString lines = text.isEmpty() ? QStringLiteral("?") : text;
        const QString normal = QStringLiteral(
            "Normal run: other programs run between the import's work steps. A modal run (Shift+Data Import) would let them run once every %1 lines.").arg(lines);
        yield->setAccessibleName(QStringLiteral("Normal run"));
        yield->setToolTip(plainToolTip(normal));
        sleepEvery->setAccessibleName(QStringLiteral("Lines between yields in a modal run: %1").arg(lines));
        sleepEvery->setToolTip(plainToolTip(normal));
        noYield->setAccessibleName(QStringLiteral("Modal run"));
        noYield->setToolTip(plainToolTip(QStringLiteral(
            "Modal run (Shift+Data Import): other programs run only once every %1 lines.").arg(lines)));
    }
    // Both pictures start hidden and this only shows one, never hiding the other. The number is a
    // child of the normal run's picture, so a modal run does not display it.
    void showYieldPicture(bool modalRun) override
    {
        (modalRun ? noYield : yield)->show();
    }
    void startTimer(int milliseconds) override { timer->start(milliseconds); }
    void stopTimer() override { timer->stop(); }
    // Delivers whatever is pending before it returns: repaints, an Abort click, and also a timer
    // timeout, which calls the driver's tick() again.
    void yieldOnce() override { QCoreApplication::processEvents(); }
    void bringToTop() override
    {
        form->raise();
        form->activateWindow();
    }
    void hideWindow() override { form->hide(); }
    void handBack() override
    {
        // Runs first, while the driver's state can still be read for the closing message.
        if (stopped)
            stopped();
        // isFinished() is true from here on, before the signal arrives. The queued call has the
        // form as its context, so it is dropped if the form is destroyed first.
        finished = true;
        QMetaObject::invokeMethod(form, [f = form] { emit f->finished(); }, Qt::QueuedConnection);
    }
    void runAside(std::function<void()> work, std::function<void()> then) override
    {
        waitAside(); // the last one has signalled its end; it is let go here
        aside.reset(QThread::create(std::move(work)));
        // Connected before the thread starts, so even very short work cannot end unnoticed. The
        // signal comes from the worker thread and the form lives in the window's, so Qt queues the
        // continuation and runs it there.
        QObject::connect(aside.get(), &QThread::finished, form, std::move(then));
        aside->start();
    }
    // Before the driver goes: the work aside uses its tables.
    void waitAside()
    {
        // Blocks until the work has ended; returns at once if it already has, or if none was ever
        // started.
        if (aside)
            aside->wait();
    }
    std::unique_ptr<QThread> aside;
};

// Member order matters: the driver is built with a reference to the screen, so the screen is
// declared before it and destroyed after it.
struct ImportForm::State {
    State(Runtime &runtime, const Configuration &config) : driver(runtime, config, screen) {}
    QTimer timer;
    FormScreen screen;
    ImportDriver driver;
    bool started = false;
    bool userAborted = false; // by Abort or the window's close, not by an error
    std::optional<BoxOwner> boxOwner;
};

ImportForm::ImportForm(Runtime &runtime, const Configuration &config, QWidget *parent)
    : QWidget(parent, Qt::Window), d(std::make_unique<State>(runtime, config))
{
    setWindowTitle(QStringLiteral("Import Progress"));
    d->boxOwner.emplace(runtime.dialogs, this);
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    // Turns inches into pixels at the screen's logical resolution; callers often use just one side
    // of the result. At 96 dots per inch, 0.05 gives 4.8, rounded to 5, and 1.9 gives 182.
    const auto rect = [&](double x, double y, double w, double h) {
        return QRect(qRound(x * dpiX), qRound(y * dpiY), qRound(w * dpiX), qRound(h * dpiY));
    };
    // Opens at its 4 by 1.9 inches and grows with the user, or with a long path.
    setMinimumSize(qRound(4.0 * dpiX), qRound(1.9 * dpiY));
    resize(minimumSize());

    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(rect(0.05, 0, 0, 0).x(), 0, rect(0.05, 0, 0, 0).x(), 0);
    outer->setSpacing(0);
    outer->addWidget(frame, 1);
    auto *inner = new QVBoxLayout(frame);
    const int gap = rect(0.05, 0, 0, 0).x();
    inner->setContentsMargins(gap, gap, gap, gap);
    inner->setSpacing(gap);

    auto label = [](QWidget *parent, const char *name) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText); // names from the index, shown as they are
        return l;
    };
    FormScreen &s = d->screen;
    s.form = this;
    s.timer = &d->timer;
    // Qt's default coarse timer may stray by about 5 percent from its interval; the precise type
    // keeps to milliseconds.
    d->timer.setTimerType(Qt::PreciseTimer);

    // Both lines of the text, the path's too, however long: it wraps after
    // a '/' and the window grows to hold it.
    s.description = label(frame, "Description");
    s.description->setWordWrap(true);
    s.description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    s.description->setMinimumHeight(rect(0, 0, 0, 0.4).height());
    s.description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    inner->addWidget(s.description);

    auto *rule = new QFrame(frame);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    inner->addWidget(rule);

    // A long category or file name is shortened, never cut off; a file name
    // of the index (at most twelve characters) always shows whole.
    const auto eliding = [](QWidget *parent, const char *name, Qt::TextElideMode mode) {
        auto *l = new ElidingLabel(mode, parent);
        l->setObjectName(QLatin1String(name));
        l->setMinimumHeight(l->fontMetrics().height());
        return l;
    };
    auto *names = new QHBoxLayout;
    names->setSpacing(gap * 4);
    s.descriptionDisplay = eliding(frame, "DescriptionDisplay", Qt::ElideRight);
    s.fileNameRead = eliding(frame, "FileNameRead", Qt::ElideMiddle);
    // Eight letters, a dot and three letters make the twelve characters, measured with W as one of
    // the widest letters.
    s.fileNameRead->setMinimumWidth(s.fileNameRead->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW.WWW")));
    names->addWidget(s.descriptionDisplay, 2);
    names->addWidget(s.fileNameRead, 1);
    inner->addLayout(names);

    s.background = new QFrame(frame);
    s.background->setObjectName(QStringLiteral("Background"));
    s.background->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The font's height takes over when it is large, so the percentage is not cut off in a track
    // of 0.3 inches.
    s.background->setFixedHeight(qMax(rect(0, 0, 0, 0.3).height(), fontMetrics().height() + 6));
    inner->addWidget(s.background);

    s.box = new QFrame(s.background);
    s.box->setObjectName(QStringLiteral("Box"));
    s.box->setAutoFillBackground(true);
    s.box->setGeometry(0, 0, 0, 0);
    s.box->hide();

    s.percent = label(s.background, "Percent");
    s.percent->setAlignment(Qt::AlignCenter);
    s.percent->setAttribute(Qt::WA_TransparentForMouseEvents);
    s.percent->setProperty("value", 0.0);
    s.percent->setText(percentText(0.0));
    // Installed once the box and the percentage exist, because each resize of the track leads to
    // placeBar(), which uses both.
    s.background->installEventFilter(this);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, gap, 0, gap);
    auto *abortButton = new QPushButton(style()->standardIcon(QStyle::SP_BrowserStop),
                                        QStringLiteral("Abort"), this);
    abortButton->setObjectName(QStringLiteral("AbortButton"));
    abortButton->setMinimumSize(rect(0, 0, 0.8, 0.35).size());
    // Goes through userAbort() rather than straight to the driver, so the stop is remembered as
    // the user's own.
    connect(abortButton, &QPushButton::clicked, this, [this] { userAbort(); });

    auto *pictures = new QFrame(this);
    pictures->setFixedSize(rect(0, 0, 0.5, 0.4).size().expandedTo(QSize(fontMetrics().height() * 2, fontMetrics().height() * 2)));
    const QRect whole(QPoint(0, 0), pictures->size());
    const int side = qMin(whole.width(), whole.height());
    s.noYield = label(pictures, "NoYieldBMP");
    s.noYield->setGeometry(whole);
    s.noYield->setPixmap(style()->standardIcon(QStyle::SP_MediaPause).pixmap(side, side));
    s.noYield->setAlignment(Qt::AlignCenter);
    s.noYield->hide();
    s.yield = label(pictures, "YieldBMP");
    s.yield->setGeometry(whole);
    s.yield->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(side, side));
    s.yield->setAlignment(Qt::AlignCenter);
    s.yield->hide();
    // The number sits on a plate of its own over the arrows, in bold, so
    // the picture's lines never run through it.
    s.sleepEvery = label(s.yield, "SleepEvery");
    s.sleepEvery->setAlignment(Qt::AlignCenter);
    QFont bold = s.sleepEvery->font();
    bold.setBold(true);
    s.sleepEvery->setFont(bold);
    s.sleepEvery->setAutoFillBackground(true);
    QPalette plate = s.sleepEvery->palette();
    plate.setColor(QPalette::Window, plate.color(QPalette::Base));
    plate.setColor(QPalette::WindowText, plate.color(QPalette::Text));
    s.sleepEvery->setPalette(plate);
    // Sizes and centres the empty plate. It needs both pictures and the bold font in place, since
    // it measures with that font.
    s.setSleepEvery(QString());

    buttons->addStretch(1);
    buttons->addWidget(abortButton);
    buttons->addStretch(1);
    buttons->addWidget(pictures);
    outer->addLayout(buttons);

    connect(&d->timer, &QTimer::timeout, this, [this] { d->driver.tick(); });
    // The aliases are copied into the closure, but the runtime is held by reference and must
    // outlive the form.
    s.stopped = [this, &runtime, aliases = config.aliases] {
        // Both flags are needed: USERABORT alone does not say that the user asked, and a click
        // during the closing sequence sets userAborted although the driver no longer takes the
        // abort.
        if (d->userAborted && d->driver.state().USERABORT)
            runtime.status.show(keptAfterStop(aliases, d->driver.state()));
    };
}

ImportForm::~ImportForm()
{
    // The members are freed only after this body, so the wait has to happen here. It holds up the
    // window's thread until the work is done.
    d->screen.waitAside();
}

void ImportForm::start()
{
    // A second call does nothing, so the driver is opened only once per form.
    if (d->started)
        return;
    d->started = true;
    // The order is fixed: the modality is chosen before the window is shown, and the page opens
    // after it, when the track has its laid-out size to measure.
    d->driver.openForm();
    show();
    d->driver.openPage();
}

bool ImportForm::isFinished() const
{
    return d->screen.finished;
}

ImportDriver &ImportForm::driver()
{
    return d->driver;
}

void ImportForm::userAbort()
{
    // Asked before the abort is passed on, and kept once set. An abort before the run opens or
    // after it has closed does not count as the user stopping a run.
    d->userAborted = d->userAborted || d->driver.isRunning();
    d->driver.abort();
}

bool ImportForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->screen.background && event->type() == QEvent::Resize)
        d->screen.placeBar();
    // The resize is only watched, not consumed, so the track still handles it itself.
    return QWidget::eventFilter(watched, event);
}

void ImportForm::closeEvent(QCloseEvent *event)
{
    // Closing the window while the import runs is an Abort: the next tick closes.
    if (d->driver.isRunning()) {
        userAbort();
        // Keeps the window up until the closing sequence hides it. The driver counts as running
        // until it is fully closed, so this also holds while the last work runs aside.
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tarnwick
