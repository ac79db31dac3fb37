#pragma once

#include "../Runtime.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <source_location>

namespace tarnwick::testing {

enum class BoxKind { Stop, Information, Question };
QString boxKindName(BoxKind kind);

struct Box {
    BoxKind kind;
    QString title;
    QString text;
    bool answer = false; // the answer a Question box gets
    QPointer<QWidget> owner = {}; // the window a shown box belonged to
    bool ownerVisible = false;    // and whether that window was on the screen then
};

// A queue of expected boxes. A box that differs from the next expected one,
// or that comes when none is expected, fails the running test; expected boxes
// that never came are reported by unmet(), and fail it in verifyDone().
class ScriptedDialogs final : public Dialogs {
public:
    void expectStop(const QString &title, const QString &text);
    void expectInformation(const QString &title, const QString &text);
    void expectQuestion(const QString &title, const QString &text, bool answerYes);

    void stop(const QString &title, const QString &text) override;
    void information(const QString &title, const QString &text) override;
    bool question(const QString &title, const QString &text) override;

    // The file chooser: records the path it was opened on and answers with
    // the next scripted name ("" when none is left, as a cancel).
    QString saveFileName(const QString &title, const QString &suggested, const QString &filter) override
    {
        (void)title;
        (void)filter;
        fileQuestions << suggested;
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString documentsFolder() const override { return documents; }
    QString downloadsFolder() const override { return downloads; }
    QStringList fileAnswers;
    QStringList fileQuestions;
    QString documents;
    QString downloads;

    // The chooser of a file to read, the same way: the folder it was opened
    // in, and the next scripted answer ("" as a cancel).
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override
    {
        (void)title;
        (void)filter;
        openFolders << folder;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QStringList openAnswers;
    QStringList openFolders;

    const QList<Box> &shown() const { return shown_; }
    // Descriptions of the expected boxes that were never shown.
    QStringList unmet() const;
    // Descriptions of boxes that were shown but not as expected.
    const QStringList &mismatches() const { return mismatches_; }
    void reset();

    // The end of a test's boxes: fails the running test for every expected box
    // that never came, every box not as expected, and every modal window still
    // open (closed here, so no wait is left hanging). A test that has failed
    // already is failed for its stray windows only. Empties the queue; false
    // when anything was wrong.
    bool verifyDone(std::source_location where = std::source_location::current());

private:
    bool take(BoxKind kind, const QString &title, const QString &text);

    std::deque<Box> expected_;
    QList<Box> shown_;
    QStringList mismatches_;
};

class RecordingSound final : public Sound {
public:
    void beep() override { events_ << QStringLiteral("beep"); }
    void tone(int hertz, int milliseconds) override
    {
        events_ << QStringLiteral("tone %1 %2").arg(hertz).arg(milliseconds);
    }
    const QStringList &events() const { return events_; }
    void clear() { events_.clear(); }

private:
    QStringList events_;
};

struct LaunchRecord {
    QString program;
    QStringList arguments;
};

class RecordingLauncher final : public Launcher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
    bool openWithDefaultApplication(const QString &path) override;

    void setResult(bool started) { result_ = started; }
    const QList<LaunchRecord> &launches() const { return launches_; }
    const QStringList &opened() const { return opened_; }

private:
    bool result_ = true;
    QList<LaunchRecord> launches_;
    QStringList opened_;
};

// A clock that shows what the test sets; with a step, every reading of the
// time of day moves it on by that many seconds.
class FakeClock final : public Clock {
public:
    QTime timeOfDay() const override;
    QDate today() const override { return today_; }

    void setTime(QTime time) { time_ = time; }
    void setToday(QDate date) { today_ = date; }
    void setStepSeconds(int seconds) { step_ = seconds; }

private:
    mutable QTime time_{10, 0, 0};
    QDate today_{2026, 12, 22};
    int step_ = 0;
};

class RecordingWaitCursor final : public WaitCursor {
public:
    void begin() override
    {
        ++depth_;
        ++begun_;
    }
    void end() override
    {
        if (depth_ > 0)
            --depth_;
    }
    bool active() const override { return depth_ > 0; }
    int timesBegun() const { return begun_; }

private:
    int depth_ = 0;
    int begun_ = 0;
};

// Scripted services for tests, with every status line text kept in order.
class ScriptedRuntime {
public:
    ScriptedRuntime();
    Runtime runtime() { return {dialogs, sound, launcher, clock, status, waitCursor}; }

    ScriptedDialogs dialogs;
    RecordingSound sound;
    RecordingLauncher launcher;
    FakeClock clock;
    StatusLine status;
    RecordingWaitCursor waitCursor;
    QStringList statusHistory;
};

} // namespace tarnwick::testing
