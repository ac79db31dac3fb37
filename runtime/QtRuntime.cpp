/*
 * Carries out the desktop services through Qt's static functions and a message box. The three
 * kinds of box all go through showBox(), which blocks until the user answers, and boxes and file
 * choosers alike take their parent from boxParent(). Of the classes here only the wait cursor
 * keeps a state of its own, a depth that pairs begin() with end().
 */
#include "QtRuntime.h"

#include "PlainText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tarnwick {

namespace {
// The owner may be a widget inside a window, so its top-level window is taken. Without an owner
// the active window serves; that may be null, and the box then has no parent.
QWidget *boxParent(const Dialogs &dialogs)
{
    QWidget *owner = dialogs.owner();
    return owner ? owner->window() : QApplication::activeWindow();
}

// Box texts are shown as plain text: a stored name that looks like markup
// keeps its tags and its line breaks.
QMessageBox::StandardButton showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, plainWindowTitle(title), text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}
} // namespace

void QtDialogs::stop(const QString &title, const QString &text)
{
    showBox(boxParent(*this), QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtDialogs::information(const QString &title, const QString &text)
{
    showBox(boxParent(*this), QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtDialogs::question(const QString &title, const QString &text)
{
    // No is the default button, so a hasty Enter declines, and any answer but Yes gives false.
    return showBox(boxParent(*this), QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No)
        == QMessageBox::Yes;
}

QString QtDialogs::saveFileName(const QString &title, const QString &suggested, const QString &filter)
{
    return QFileDialog::getSaveFileName(boxParent(*this), title, suggested, filter);
}

QString QtDialogs::documentsFolder() const
{
    // A desktop without a Documents folder saves in the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation() may name a folder that was never made, hence the check on disk.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString QtDialogs::openFileName(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(boxParent(*this), title, folder, filter);
}

QString QtDialogs::downloadsFolder() const
{
    // The home folder when the desktop names none.
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

void QtSound::beep()
{
    QApplication::beep();
}

void QtSound::tone(int hertz, int milliseconds)
{
    // The desktop offers no portable tone generator; the system beep stands in.
    Q_UNUSED(hertz);
    Q_UNUSED(milliseconds);
    QApplication::beep();
}

bool QtLauncher::startDetached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool QtLauncher::openWithDefaultApplication(const QString &path)
{
    // fromLocalFile() encodes the path, so a "#" or "%" in a file name stays part of the name.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QTime QtClock::timeOfDay() const
{
    return QTime::currentTime();
}

QDate QtClock::today() const
{
    return QDate::currentDate();
}

void QtWaitCursor::begin()
{
    // Qt stacks override cursors, so only the outermost begin() sets one: begin, begin, end, end
    // takes depth_ through 1, 2, 1, 0 with one set and one restore.
    if (depth_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtWaitCursor::end()
{
    // An end() without a begin() does nothing, so depth_ stays at zero or above and no cursor set
    // elsewhere is restored by mistake.
    if (depth_ > 0 && --depth_ == 0)
        QApplication::restoreOverrideCursor();
}

} // namespace tarnwick
