#pragma once

#include "runtime/Dialogs.h"

#include <QString>

namespace tarnwick {

// The boxes of the browser and its report, each with its title and text,
// shown through the runtime's dialogs.
class BrowserBoxes {
public:
    explicit BrowserBoxes(Dialogs &dialogs) : dialogs_(dialogs) {}

    // The browser was not opened from the menu.
    void noSourceInSettings() const;
    void noCategories() const;
    void categoriesUnreadable(const QString &why) const;
    void filesUnreadable(const QString &why) const;

    // The download list and the FTP program.
    void downloadListNotWritten(const QString &logPath, const QString &why) const;
    void ftpRefused(const QString &field, const QString &target) const;
    void ftpOptionRefused(const QString &target) const;
    void ftpNotStarted() const;
    // The Download command: a file that cannot be fetched as it stands, and a
    // fetch that failed (`why` names the address and the reason).
    void downloadRefused(const QString &why) const;
    void downloadFailed(const QString &why) const;

    // The report command and its window.
    // `why`, when given, follows after a blank line.
    void oldAnswerNotDeleted(const QString &answerPath, const QString &why = {}) const;
    void answerNotWritten(const QString &answerPath) const;
    void answerNotRead(const QString &answerPath) const;
    void noRecordsSelected() const;
    void reportNotPrinted(const QString &why) const;
    void reportNotSaved(const QString &fileName) const;
    void reportNotSaved(const QString &fileName, const QString &why) const;

private:
    Dialogs &dialogs_;
};

} // namespace tarnwick
