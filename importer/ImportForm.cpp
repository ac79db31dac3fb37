/*
 * Shows an import's progress in a fixed-size window and lets the user abort it. The form builds
 * the widgets and hands them to a screen object, through which the driver shows its progress, runs
 * the timer and sends slow closing work to a thread. start() opens the run, after which each
 * timeout gives the driver one tick. Abort and the window's close button only set a flag that a
 * later tick acts on. When the driver hands back control, the form is marked finished and its
 * signal is queued.
 */
#include "ImportForm.h"

#include "ImportDriver.h"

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

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

namespace {
// A 0x00BBGGRR colour value.
QColor fromBgr(int value)
{
    // Red is the lowest byte: 65535 is 0x00FFFF, so red 255, green 255 and blue 0, a yellow.
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QString percentText(double fraction)
{
    return QString::number(fraction * 100.0, 'f', 1) + QLatin1Char('%');
}
} // namespace

// The driver's view of the window. The pointers are null until ImportForm's constructor fills
// them, so the driver may not call the screen before that; the widgets belong to their Qt parents.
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
    QSize track; // Background as measured when the page opened; empty before

    void setModal(bool modal) override
    {
        form->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
    }
    void setTitle(const QString &title) override { form->setWindowTitle(plainWindowTitle(title)); }
    void setDescription(const QString &text) override { description->setText(text); }
    void resetBox() override
    {
        box->setGeometry(0, 0, 0, 0);
        box->hide();
        track = background->size();
    }
    void setBoxColour(int colour) override
    {
        box->setProperty("colour", colour);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, fromBgr(colour));
        box->setPalette(palette);
    }
    void setPercent(double fraction) override
    {
        // The unrounded fraction is kept as a property beside the text, which has one decimal:
        // 0.256 reads "25.6%".
        percent->setProperty("value", fraction);
        percent->setText(percentText(fraction));
        // The bar spans the track's width times Percent, at its top left corner.
        box->setGeometry(0, 0, int(std::lround(track.width() * fraction)), track.height());
        box->show();
        // Box and label are siblings, so the label must be raised to stay readable over the bar.
        percent->raise();
    }
    void setCategoryShown(const QString &text) override { descriptionDisplay->setText(text); }
    void setFileNameRead(const QString &text) override { fileNameRead->setText(text); }
    void setSleepEvery(const QString &text) override
    {
        sleepEvery->setText(text);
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
    void showYieldPicture(bool modalRun) override
    {
        (modalRun ? noYield : yield)->show();
    }
    void startTimer(int milliseconds) override { timer->start(milliseconds); }
    void stopTimer() override { timer->stop(); }
    // Events handled here include a click on Abort, so the driver must look at its state again
    // after the yield.
    void yieldOnce() override { QCoreApplication::processEvents(); }
    void bringToTop() override
    {
        form->raise();
        form->activateWindow();
    }
    void hideWindow() override { form->hide(); }
    void handBack() override
    {
        finished = true;
        // Queued, so the signal goes out only after the driver's closing code has returned; a
        // receiver may then let go of the form.
        QMetaObject::invokeMethod(form, [f = form] { emit f->finished(); }, Qt::QueuedConnection);
    }
    void runAside(std::function<void()> work, std::function<void()> then) override
    {
        // The closing sequence starts its second job from the first one's `then`. That thread has
        // signalled but may still be winding down, and destroying a QThread that is still running
        // ends the program.
        waitAside(); // the last one has signalled its end; it is let go here
        aside.reset(QThread::create(std::move(work)));
        // With the form as context, `then` is queued to the window's thread, where widgets may be
        // touched, and is dropped if the form has gone. It is connected before the start so that a
        // very short job cannot finish unheard.
        QObject::connect(aside.get(), &QThread::finished, form, std::move(then));
        aside->start();
    }
    // Before the driver goes: the work aside uses its tables.
    void waitAside()
    {
        if (aside)
            aside->wait();
    }
    std::unique_ptr<QThread> aside;
};

// Order matters: the driver keeps a reference to the screen, and the screen points to the timer.
// Members go in reverse order, so both outlive the driver, whose destructor may still end an
// import.
struct ImportForm::State {
    State(Runtime &runtime, const Configuration &config) : driver(runtime, config, screen) {}
    QTimer timer;
    FormScreen screen;
    ImportDriver driver;
    bool started = false;
    std::optional<BoxOwner> boxOwner;
};

ImportForm::ImportForm(Runtime &runtime, const Configuration &config, QWidget *parent)
    : QWidget(parent, Qt::Window), d(std::make_unique<State>(runtime, config))
{
    setWindowTitle(QStringLiteral("Import Progress"));
    d->boxOwner.emplace(runtime.dialogs, this);
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    // Positions and sizes are in inches, scaled by the screen's logical resolution: at 96 dpi the
    // window's 4.0 by 1.9 becomes 384 by 182 pixels.
    auto rect = [&](double x, double y, double w, double h) {
        return QRect(qRound(x * dpiX), qRound(y * dpiY), qRound(w * dpiX), qRound(h * dpiY));
    };
    setFixedSize(qRound(4.0 * dpiX), qRound(1.9 * dpiY));

    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setGeometry(rect(0.05, 0.0, 3.9, 1.5));

    auto label = [](QWidget *parent, const char *name, QRect geometry) {
        auto *l = new QLabel(parent);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText); // names from the index, shown as they are
        l->setGeometry(geometry);
        return l;
    };
    FormScreen &s = d->screen;
    s.form = this;
    s.timer = &d->timer;
    d->timer.setTimerType(Qt::PreciseTimer);

    s.description = label(frame, "Description", rect(0.05, 0.05, 3.8, 0.4));
    s.description->setWordWrap(true);
    s.description->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *rule = new QFrame(frame);
    rule->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    rule->setGeometry(rect(0.05, 0.5, 3.8, 0.05));

    // A long category or file name is shortened, never cut off.
    const auto eliding = [](QWidget *parent, const char *name, QRect geometry, Qt::TextElideMode mode) {
        auto *l = new ElidingLabel(mode, parent);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        return l;
    };
    s.descriptionDisplay = eliding(frame, "DescriptionDisplay", rect(0.05, 0.6, 2.3, 0.3), Qt::ElideRight);
    s.fileNameRead = eliding(frame, "FileNameRead", rect(2.55, 0.6, 1.3, 0.3), Qt::ElideMiddle);

    s.background = new QFrame(frame);
    s.background->setObjectName(QStringLiteral("Background"));
    s.background->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    s.background->setGeometry(rect(0.05, 1.1, 3.8, 0.3));

    s.box = new QFrame(s.background);
    s.box->setObjectName(QStringLiteral("Box"));
    s.box->setAutoFillBackground(true);
    s.box->setGeometry(0, 0, 0, 0);
    s.box->hide();

    // Covers the whole track, so the text stays centred on it however long the bar is.
    s.percent = label(s.background, "Percent", QRect(QPoint(0, 0), s.background->size()));
    s.percent->setAlignment(Qt::AlignCenter);
    s.percent->setAttribute(Qt::WA_TransparentForMouseEvents);
    s.percent->setProperty("value", 0.0);
    // The driver passes on a percentage only when it changes, and it begins at 0, so the first
    // "0.0%" has to be set here.
    s.percent->setText(percentText(0.0));

    auto *abortButton = new QPushButton(style()->standardIcon(QStyle::SP_BrowserStop),
                                        QStringLiteral("Abort"), this);
    abortButton->setObjectName(QStringLiteral("AbortButton"));
    abortButton->setGeometry(rect(1.6, 1.5, 0.8, 0.4));
    // The click does not interrupt a work step; the driver sees the flag once that step is over.
    connect(abortButton, &QPushButton::clicked, this, [this] { d->driver.abort(); });

    auto *pictures = new QFrame(this);
    pictures->setGeometry(rect(3.45, 1.5, 0.5, 0.4));
    const QRect whole(QPoint(0, 0), pictures->size());
    const int side = qMin(whole.width(), whole.height());
    s.noYield = label(pictures, "NoYieldBMP", whole);
    s.noYield->setPixmap(style()->standardIcon(QStyle::SP_MediaPause).pixmap(side, side));
    s.noYield->setAlignment(Qt::AlignCenter);
    s.noYield->hide();
    s.yield = label(pictures, "YieldBMP", whole);
    s.yield->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(side, side));
    s.yield->setAlignment(Qt::AlignCenter);
    s.yield->hide();
    // A child of the normal run's picture, so the number appears only when that picture does.
    s.sleepEvery = label(s.yield, "SleepEvery", whole);
    s.sleepEvery->setAlignment(Qt::AlignCenter);
    // Gives the pictures their names and tool tips at once, with "?" for the number until the
    // driver reads it.
    s.setSleepEvery(QString());

    connect(&d->timer, &QTimer::timeout, this, [this] { d->driver.tick(); });
}

ImportForm::~ImportForm()
{
    // Waits while the driver and its tables are still whole; the members are destroyed only after
    // this body.
    d->screen.waitAside();
}

// Works once; later calls do nothing. The modality is set before show(), as Qt does not apply a
// change of it to a visible window. openPage() comes last because it may already put up message
// boxes or close the form.
void ImportForm::start()
{
    if (d->started)
        return;
    d->started = true;
    d->driver.openForm();
    show();
    d->driver.openPage();
}

// True from the driver's hand-back on, slightly before the queued finished() signal arrives.
bool ImportForm::isFinished() const
{
    return d->screen.finished;
}

ImportDriver &ImportForm::driver()
{
    return d->driver;
}

void ImportForm::closeEvent(QCloseEvent *event)
{
    // Closing the window while the import runs is an Abort: the next tick closes.
    if (d->driver.isRunning()) {
        // The driver counts as running until its closing sequence has ended. During that sequence
        // abort() changes nothing, but the close is still refused, so the window stays until the
        // driver hides it.
        d->driver.abort();
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace tarnwick
