/*
 * Stands in for the desktop in tests: boxes are answered from a queue, launches are only recorded,
 * and the clock shows a set time. A test queues its expected boxes first, runs the form, and then
 * calls verifyDone(). Every box the form shows goes through take(), which compares it with the
 * front of the queue and fails the running test when they differ.
 */
#include "ScriptedRuntime.h"

#include <QApplication>
#include <QTest>

namespace tarnwick::testing {

QString boxKindName(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Stop:
        return QStringLiteral("stop");
    case BoxKind::Information:
        return QStringLiteral("information");
    case BoxKind::Question:
        return QStringLiteral("question");
    }
    return {};
}

namespace {
QString describe(BoxKind kind, const QString &title, const QString &text)
{
    return QStringLiteral("%1 box \"%2\": \"%3\"").arg(boxKindName(kind), title, text);
}
} // namespace

void ScriptedDialogs::expectStop(const QString &title, const QString &text)
{
    expected_.push_back({BoxKind::Stop, title, text});
}

void ScriptedDialogs::expectInformation(const QString &title, const QString &text)
{
    expected_.push_back({BoxKind::Information, title, text});
}

void ScriptedDialogs::expectQuestion(const QString &title, const QString &text, bool answerYes)
{
    expected_.push_back({BoxKind::Question, title, text, answerYes});
}

bool ScriptedDialogs::take(BoxKind kind, const QString &title, const QString &text)
{
    QWidget *window = owner();
    // Recorded before the comparison, so shown() also holds the boxes nobody expected. The answer
    // is false until it is filled in below.
    shown_.push_back({kind, title, text, false, window, window && window->isVisible()});
    QString problem;
    bool answer = false;
    if (expected_.empty()) {
        problem = QStringLiteral("unexpected ") + describe(kind, title, text);
    } else {
        const Box next = expected_.front();
        // The expected box is used up even when it does not match. With A and B expected, showing
        // X and then B reports only X.
        expected_.pop_front();
        if (next.kind != kind || next.title != title || next.text != text)
            problem = QStringLiteral("expected ") + describe(next.kind, next.title, next.text)
                + QStringLiteral(" but got ") + describe(kind, title, text);
        else
            answer = next.answer;
    }
    if (!problem.isEmpty()) {
        mismatches_ << problem;
        // qFail() marks the test as failed but does not leave the function, so the form still gets
        // an answer: false, the same as No.
        QTest::qFail(qPrintable(problem), __FILE__, __LINE__);
    }
    shown_.back().answer = answer;
    return answer;
}

void ScriptedDialogs::stop(const QString &title, const QString &text)
{
    take(BoxKind::Stop, title, text);
}

void ScriptedDialogs::information(const QString &title, const QString &text)
{
    take(BoxKind::Information, title, text);
}

bool ScriptedDialogs::question(const QString &title, const QString &text)
{
    return take(BoxKind::Question, title, text);
}

QStringList ScriptedDialogs::unmet() const
{
    QStringList out;
    for (const Box &box : expected_)
        out << describe(box.kind, box.title, box.text);
    return out;
}

void ScriptedDialogs::reset()
{
    expected_.clear();
    shown_.clear();
    mismatches_.clear();
}

bool ScriptedDialogs::verifyDone(std::source_location where)
{
    QStringList problems;
    // After an earlier failure the missing boxes are mostly its consequence, so they are not
    // listed again.
    if (!QTest::currentTestFailed()) {
        for (const QString &box : unmet())
            problems << QStringLiteral("expected ") + box + QStringLiteral(" never came");
        problems << mismatches_;
    }
    // Emptied whatever the outcome, so nothing carries over to the next test. The record in
    // shown() stays until reset().
    expected_.clear();
    mismatches_.clear();
    // At most eight: a window that will not close is not asked forever.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (int left = 8; left > 0; --left) {
            QWidget *stray = QApplication::activeModalWidget();
            if (!stray)
                break;
            problems << QStringLiteral("a modal window was left open: %1 \"%2\"")
                            .arg(QString::fromLatin1(stray->metaObject()->className()),
                                 stray->windowTitle());
            stray->close();
        }
    }
    if (problems.isEmpty())
        return true;
    // The default argument is evaluated at the call, so the failure is reported at the test's own
    // line.
    QTest::qFail(qPrintable(problems.join(QStringLiteral("; "))), where.file_name(),
                 int(where.line()));
    return false;
}

bool RecordingLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    // The launch is recorded even when setResult(false) makes it report failure.
    launches_.push_back({program, arguments});
    return result_;
}

bool RecordingLauncher::openWithDefaultApplication(const QString &path)
{
    opened_ << path;
    return result_;
}

QTime FakeClock::timeOfDay() const
{
    // Hands out the time before the step is added: from 10:00:00 with a step of 5, two readings
    // give 10:00:00 and 10:00:05.
    const QTime now = time_;
    time_ = time_.addSecs(step_);
    return now;
}

ScriptedRuntime::ScriptedRuntime()
{
    // StatusLine::clear() also emits changed(), so a cleared line appears in the history as an
    // empty string.
    QObject::connect(&status, &StatusLine::changed,
                     [this](const QString &text) { statusHistory << text; });
}

} // namespace tarnwick::testing
