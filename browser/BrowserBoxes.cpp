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
    dialogs_.stop(errorTitle, QStringLiteral("Unable to read the categories.  ") + why);
}

void BrowserBoxes::filesUnreadable(const QString &why) const
{
    dialogs_.stop(errorTitle, QStringLiteral("Unable to read the files of this category.  ") + why);
}

void BrowserBoxes::oldAnswerNotDeleted(const QString &answerPath) const
{
    dialogs_.stop(reportErrorTitle,
                  QStringLiteral("Unable to delete the old answer table %1.").arg(answerPath));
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
    dialogs_.stop(reportErrorTitle,
                  QStringLiteral("Unable to save the report as %1: %2").arg(fileName, why));
}

} // namespace tarnwick
