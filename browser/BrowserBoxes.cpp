/*
 * Turns each failure or notice of the browser into a box with a fixed title and a finished text.
 * Every method only words its message and passes it to the one Dialogs reference, through stop()
 * for errors and refusals and through information() for notices. Nothing is stored or returned, so
 * the caller decides what happens after the box.
 */
#include "BrowserBoxes.h"

namespace tarnwick {

namespace {
const QString errorTitle = QStringLiteral("Error");
const QString reportErrorTitle = QStringLiteral("Report Error");
} // namespace

void BrowserBoxes::noSourceInSettings() const
{
    dialogs_.stop(errorTitle,
                  QStringLiteral("No Source is described in the INI file. OR the tarnset.ini file does "
                                 "not exist.  You MUST run this program from the menu!"));
}

void BrowserBoxes::noCategories() const
{
    dialogs_.stop(errorTitle, QStringLiteral("There are no Items in the List.  Import some data!"));
}

void BrowserBoxes::categoriesUnreadable(const QString &why) const
{
    // The reason is joined on with + after the fixed text, so a percent sign in it is never taken
    // for a place marker.
    dialogs_.stop(errorTitle, QStringLiteral("Unable to read the categories.  ") + why);
}

void BrowserBoxes::filesUnreadable(const QString &why) const
{
    dialogs_.stop(errorTitle, QStringLiteral("Unable to read the files of this category.  ") + why);
}

void BrowserBoxes::downloadListNotWritten(const QString &logPath, const QString &why) const
{
    // The reason goes on a line of its own; with an empty one the line break is dropped too.
    dialogs_.stop(errorTitle, QStringLiteral("Unable to write to the download list %1.").arg(logPath)
                                  + (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
}

void BrowserBoxes::ftpRefused(const QString &field, const QString &target) const
{
    // Both values go into a single arg() call, which fills the markers in one pass: a target that
    // contains "%1" is shown as it is and does not receive the field name.
    dialogs_.stop(QStringLiteral("FTP Refused"),
                  QStringLiteral("The %1 holds a control character, which a command line cannot carry, "
                                 "so WS_FTP was not started for\n%2")
                      .arg(field, target));
}

void BrowserBoxes::ftpOptionRefused(const QString &target) const
{
    // The target is the only value here, since the text itself already names the field at fault.
    dialogs_.stop(QStringLiteral("FTP Refused"),
                  QStringLiteral("The InterNet Address begins with \"-\", which the FTP program would read as "
                                 "an option, so WS_FTP was not started for\n%1")
                      .arg(target));
}

void BrowserBoxes::ftpNotStarted() const
{
    dialogs_.information(QStringLiteral("FTP Failed"),
                         QStringLiteral("Unable to execute FTP command.  Do you have the WS_FTP program "
                                        "installed?  Is it in your DOS search Path?"));
}

void BrowserBoxes::oldAnswerNotDeleted(const QString &answerPath, const QString &why) const
{
    // The path is filled in before the reason is added, so markers are replaced in the fixed text
    // only.
    QString text = QStringLiteral("Unable to delete the old answer table %1.").arg(answerPath);
    if (!why.isEmpty())
        text += QStringLiteral("\n\n") + why;
    dialogs_.stop(reportErrorTitle, text);
}

void BrowserBoxes::answerNotWritten(const QString &answerPath) const
{
    dialogs_.stop(reportErrorTitle, QStringLiteral("Unable to write the answer table %1.").arg(answerPath));
}

void BrowserBoxes::answerNotRead(const QString &answerPath) const
{
    dialogs_.stop(reportErrorTitle, QStringLiteral("Unable to read the answer table %1.").arg(answerPath));
}

void BrowserBoxes::noRecordsSelected() const
{
    // An empty selection is a notice and not an error, hence information() and a title of its own.
    dialogs_.information(
        QStringLiteral("No Records Selected"),
        QStringLiteral("There are no records in the resulting report; the report won't be run."));
}

void BrowserBoxes::reportNotPrinted(const QString &why) const
{
    dialogs_.stop(reportErrorTitle, QStringLiteral("Unable to print the report: %1").arg(why));
}

void BrowserBoxes::reportNotSaved(const QString &fileName) const
{
    dialogs_.stop(reportErrorTitle, QStringLiteral("Unable to save the report as %1.").arg(fileName));
}

void BrowserBoxes::reportNotSaved(const QString &fileName, const QString &why) const
{
    // This overload serves callers that know a reason; the one without it ends the sentence after
    // the file name.
    dialogs_.stop(reportErrorTitle,
                  QStringLiteral("Unable to save the report as %1: %2").arg(fileName, why));
}

void BrowserBoxes::downloadRefused(const QString &why) const
{
    // The caller supplies the whole text here; only the title is fixed.
    dialogs_.stop(QStringLiteral("Download Refused"), why);
}

void BrowserBoxes::downloadFailed(const QString &why) const
{
    dialogs_.stop(QStringLiteral("Download Failed"), why);
}

} // namespace tarnwick
