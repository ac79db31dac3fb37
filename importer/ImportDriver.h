#pragma once

#include "catalogue/CatalogueStore.h"
#include "catalogue/CatalogueWriter.h"
#include "shared/Configuration.h"
#include "catalogue/Records.h"
#include "runtime/Runtime.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

class ImportLock;
class IndexImport;

// What the driver does to the import window. The form implements it; a test
// may record it instead and step the driver by hand.
class ImportScreen {
public:
    virtual ~ImportScreen() = default;
    virtual void setModal(bool modal) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setDescription(const QString &text) = 0;
    // Box hidden, at the track's corner, of zero size; the track measured
    // for the bar.
    virtual void resetBox() = 0;
    virtual void setBoxColour(int colour) = 0;
    // Percent's new value, 0 to 1; the bar follows it across the track.
    virtual void setPercent(double fraction) = 0;
    virtual void setCategoryShown(const QString &text) = 0;
    virtual void setFileNameRead(const QString &text) = 0;
    virtual void setSleepEvery(const QString &text) = 0;
    virtual void showYieldPicture(bool modalRun) = 0;
    virtual void startTimer(int milliseconds) = 0;
    virtual void stopTimer() = 0;
    virtual void yieldOnce() = 0;
    virtual void bringToTop() = 0;
    virtual void hideWindow() = 0;
    // The form's last act: control goes back to whoever opened it.
    virtual void handBack() = 0;
    // Runs `work` off the window's thread, then `then` on it, while the
    // window goes on answering. Here both at once, in turn.
    virtual void runAside(std::function<void()> work, std::function<void()> then)
    {
        work();
        then();
    }
};

// The form-wide state, named as the form declares it.
struct ImportState {
    bool modal = false; // "YieldStatus" is "False": a modal run
    QString THESOURCENAME;
    QString SLEEPEVERYNTH;
    QString DIALOGTITLE;
    bool USERABORT = false;
    bool WEAREDONE = false;
    QString IMPORTROUTINE;
    int IMPORTINTERLEAVE = 0;
    qint64 RECORDSREAD = 0;
    QString PATHNAME;
    QString ASCII_PATHNAME;
    qint64 FILESIZE = 0;
    double LPERCENT = 0;
    QTime STARTTIME;
    QTime ENDTIME;
    QString TIMEUSED;
};

// The import form's logic: opening sequence, timer-driven work steps, Abort,
// closing sequence and error handler. The form wires its widgets and timer
// to it; tests can drive it directly.
class ImportDriver {
public:
    ImportDriver(Runtime &runtime, const Configuration &config, ImportScreen &screen);
    ~ImportDriver();
    ImportDriver(const ImportDriver &) = delete;
    ImportDriver &operator=(const ImportDriver &) = delete;

    // The form's open: "YieldStatus" read by itself to choose the modality.
    void openForm();
    // The page's open; ends with the timer running, or with the form closed.
    void openPage();
    // The timer's tick: work steps for up to the tick's budget, or the close
    // once the run is over.
    void tick();
    // Abort; once the closing sequence runs, the run's outcome stands.
    void abort()
    {
        if (!closing_)
            state_.USERABORT = true;
    }
    // A tick runs steps one after another until this much time has passed
    // (at least one step); 0 for one step a tick.
    static constexpr int defaultTickBudgetMs = 30;
    void setTickBudget(int ms) { tickBudgetMs_ = ms; }

    const ImportState &state() const { return state_; }
    bool isRunning() const { return opened_ && !closed_; }
    bool isClosed() const { return closed_; }
    double percent() const { return percent_; }
    qint64 ticks() const { return ticks_; }
    // Work steps run so far.
    qint64 steps() const { return steps_; }
    // RECORDSREAD at each explicit yield of a modal run.
    const QList<qint64> &yieldsAt() const { return yieldsAt_; }
    // N of "sleepEveryNth" as used; 0 when the run never yields explicitly.
    qint64 sleepEvery() const { return sleepEvery_; }

    // Reads the index through this device, which the caller keeps open and
    // alive, instead of the file at its path (tests make reads fail with it).
    void setIndexDevice(QIODevice *device) { indexDevice_ = device; }

private:
    void completeOpen();
    QString getImportNumber();
    void doWork();
    // The closing sequence; runs once, whatever the cause. Once the run is
    // past its opening, the last commit, the tables' close and the stamp run
    // aside (see ImportScreen::runAside).
    void close();
    void storeAndCloseTables();
    void reportAndStamp();
    bool stampSource(const QDate &today);
    void handBack();

    // The error handler: a run-time error while the form is open.
    void runtimeError(const QString &error);
    void showErrorReport(const QString &error);
    QString stepError() const;
    void stepThrew(const QString &error);
    void readFailed(const QString &problem);
    void lineRefused(const QString &problem);

    void setPercent(double value);
    void updatePercent();
    void showParserFields();

    Runtime runtime_;
    Configuration config_;
    ImportScreen &screen_;
    ImportState state_;
    std::unique_ptr<CatalogueStore> catalogue_;
    std::unique_ptr<CatalogueWriter> writer_;
    std::optional<SourceRecord> source_;
    bool sourceUnread_ = false; // SOURCE.DB did not open, or the search failed
    QIODevice *indexDevice_ = nullptr;
    std::unique_ptr<IndexImport> import_;
    std::unique_ptr<ImportLock> lock_;
    static constexpr int fieldsInterval = 100; // ms between two showings of the parser's fields
    QElapsedTimer fieldsShown_;
    bool opened_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool inTick_ = false;
    double percent_ = 0;
    qint64 sleepEvery_ = 0;
    qint64 ticks_ = 0;
    qint64 steps_ = 0;
    int tickBudgetMs_ = defaultTickBudgetMs;
    QList<qint64> yieldsAt_;
    // What the aside part of the closing sequence found.
    bool stored_ = true;
    QString storeError_;
    QString removedBehind_; // what another program removed of the run's rows
    bool stamped_ = true;
    // Lines the format's routine skipped, for the closing box.
    qint64 oddLines_ = 0;
    QString formatName_;
};

} // namespace tarnwick
