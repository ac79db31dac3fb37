/*
 * Declares the Qt-backed services and the object that owns them. QtRuntime holds one of each, and
 * runtime() bundles references to them for the forms, so the services are shared by everyone who
 * got a bundle.
 */
#pragma once

#include "Runtime.h"

namespace tarnwick {

class QtDialogs final : public Dialogs {
public:
    void stop(const QString &title, const QString &text) override;
    void information(const QString &title, const QString &text) override;
    bool question(const QString &title, const QString &text) override;
    QString saveFileName(const QString &title, const QString &suggested, const QString &filter) override;
    QString documentsFolder() const override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString downloadsFolder() const override;
};

class QtSound final : public Sound {
public:
    void beep() override;
    void tone(int hertz, int milliseconds) override;
};

class QtLauncher final : public Launcher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
    bool openWithDefaultApplication(const QString &path) override;
};

class QtClock final : public Clock {
public:
    QTime timeOfDay() const override;
    QDate today() const override;
};

class QtWaitCursor final : public WaitCursor {
public:
    void begin() override;
    void end() override;
    bool active() const override { return depth_ > 0; }

private:
    // begin() calls not yet matched by an end(); the pointer waits while it is above zero.
    int depth_ = 0;
};

// The real desktop services, owned in one place by main().
class QtRuntime {
public:
    // The bundle holds references, so this object must outlive every form that keeps one; calling
    // it again gives the same services.
    Runtime runtime() { return {dialogs_, sound_, launcher_, clock_, status_, waitCursor_}; }

private:
    QtDialogs dialogs_;
    QtSound sound_;
    QtLauncher launcher_;
    QtClock clock_;
    StatusLine status_;
    QtWaitCursor waitCursor_;
};

} // namespace tarnwick
