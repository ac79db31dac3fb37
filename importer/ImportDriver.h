#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/Configuration.h"
#include "runtime/Runtime.h"

#include <QElapsedTimer>
#include <QList>
#include <QSize>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>

namespace tarnwick {

class ImportLock;
class ImportSession;
class IndexParser;

// What the driver does to the import window. The form implements it; a test
// may record it instead and step the driver by hand.
class ImportScreen {
public:
    virtual ~ImportScreen() = default;
    virtual void setModal(bool modal) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setDescription(const QString &text) = 0;
    virtual QSize backgroundSize() const = 0;
    // Box hidden, at the track's corner, of zero size.
    virtual void resetBox() = 0;
    virtual void setBoxColour(int colour) = 0;
    // Box visible at the track's corner with this size.
    virtual void showBox(int width, int height) = 0;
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
};

// The index file as the driver reads it. The real one is IndexFileReader; a
// test can put in a reader that fails part way.
class IndexLines {
public:
    virtual ~IndexLines() = default;
    virtual bool open(const QString &path) = 0;
    virtual void close() = 0;
    virtual bool readLine(QString &line) = 0;
    virtual bool atEnd() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 size() const = 0;
    virtual QString errorText() const = 0;
};
std::unique_ptr<IndexLines> openIndexFileReader();

// The form-wide state, named as the form declares it.
struct ImportState {
    QString YIELDSTATUS;
    QString THESOURCENAME;
    QString SLEEPEVERYNTH;
    QString DIALOGTITLE;
    bool USERABORT = false;
    bool WEAREDONE = false;
    QString IMPORTROUTINE;
    int IMPORTINTERLEAVE = 0;
    int INTERLEAVECOUNT = 0;
    qint64 RECORDSREAD = 0;
    QString INPUTBUFFER;
    QString PATHNAME;
    QString ASCII_PATHNAME;
    qint64 FILESIZE = 0;
    double LPERCENT = 0;
    int WIDTH = 0;
    int HEIGHT = 0;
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
    void completeOpen();
    QString getImportNumber();

    void tick();
    void doWork();
    void abort() { state_.USERABORT = true; }
    // The closing sequence; runs once, whatever the cause.
    void close();
    void updateTimeUsed(const QString &timeUsed);
    // The error handler: a run-time error while the form is open.
    void runtimeError(const QString &error);

    const ImportState &state() const { return state_; }
    bool isRunning() const { return opened_ && !closed_; }
    bool isClosed() const { return closed_; }
    double percent() const { return percent_; }
    qint64 ticks() const { return ticks_; }
    // RECORDSREAD at each explicit yield of a modal run.
    const QList<qint64> &yieldsAt() const { return yieldsAt_; }
    // N of "sleepEveryNth" as used; 0 when the run never yields explicitly.
    qint64 sleepEvery() const { return sleepEvery_; }

    void setIndexLinesFactory(std::function<std::unique_ptr<IndexLines>()> factory);

    // The stop box of the error handler's error report.
    static QString errorReportTitle();
    static QString errorReportText(const QString &error);

private:
    void setPercent(double value);
    void updatePercent();
    void showParserFields();
    static constexpr int fieldsInterval = 100; // ms between two showings of the parser's fields
    QElapsedTimer fieldsShown_;
    void ensureSession();
    void readFailed();
    void lineRefused();
    QString stepError() const;

    Runtime runtime_;
    Configuration config_;
    ImportScreen &screen_;
    ImportState state_;
    Catalogue catalogue_;
    std::function<std::unique_ptr<IndexLines>()> linesFactory_;
    std::unique_ptr<IndexLines> input_;
    std::unique_ptr<IndexParser> parser_;
    std::unique_ptr<ImportSession> session_;
    std::unique_ptr<ImportLock> lock_;
    bool knownRoutine_ = false;
    bool opened_ = false;
    bool closing_ = false;
    bool closed_ = false;
    bool inTick_ = false;
    double percent_ = 0;
    qint64 sleepEvery_ = 0;
    qint64 ticks_ = 0;
    QList<qint64> yieldsAt_;
};

} // namespace tarnwick
