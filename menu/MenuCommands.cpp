/*
 * Carries out the menu's commands on the source held in choice_. Import and view hand their
 * parameters over through the settings file: the command writes a section, hides the menu, opens
 * the form and shows the menu again when the form is done. Clean asks first, takes the import
 * lock, deletes on another thread and then reports. Refusals and failures are told in boxes
 * through rt_. close removes the settings file and stores the choice for the next start.
 */
#include "MenuCommands.h"

#include "catalogue/TransferLog.h"

#include "CatalogueInUse.h"
#include "OffThread.h"
#include "ListingFileImport.h"

#include "catalogue/CatalogueStore.h"
#include "shared/IniFile.h"
#include "catalogue/RegularFile.h"
#include "catalogue/TransferLog.h"
#include "importer/ImportLock.h"
#include "shared/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <utility>

namespace tarnwick {

namespace {
const QString noSourceTitle = QStringLiteral("No Source Selected");
const QString noSourceToImport = QStringLiteral("You must select an information source to import to.");
const QString noSourceToDisplay =
    QStringLiteral("You must select an information source to display first.");
const QString writeErrorTitle = QStringLiteral("Write Error");
const QString writeErrorText =
    QStringLiteral("Unable to write INI file.  Make sure a :priv: alias exists!");
const QString working = QStringLiteral("Working...Please wait...");
const QString categoryDeleteFailed =
    QStringLiteral("The Delete query of the Category Database failed.  Watch out for falling rocks!");
const QString filesDeleteFailed =
    QStringLiteral("The Delete query of the Files Database failed.  Watch out for falling rocks!");
const QString readOnlyTitle = QStringLiteral("Read-Only Catalogue");
const QString catalogueInUseTitle = QStringLiteral("Catalogue In Use");
} // namespace

MenuCommands::MenuCommands(Runtime &runtime, const Configuration &config, FormLauncher &forms,
                           MenuWindow &window)
    : rt_(runtime), config_(config), forms_(forms), window_(window), choice_(config.aliases)
{
}

void MenuCommands::open(const QString &startupProblems)
{
    // Problems found at startup share the box of a failed open, so the user gets one box with both
    // texts and not two in a row.
    if (!choice_.open()) {
        QString text = QStringLiteral("Unable to open file :cica:source\n\n") + choice_.lastError();
        if (!startupProblems.isEmpty())
            text += QStringLiteral("\n\n") + startupProblems;
        rt_.dialogs.stop(QStringLiteral("Error!"), text);
    } else if (!startupProblems.isEmpty()) {
        rt_.dialogs.stop(QStringLiteral("Error!"), startupProblems);
    }
}

void MenuCommands::close()
{
    // A link goes, never what it leads to; a file that reads as no settings
    // under that name is someone else's.
    const QString settings = config_.aliases.settingsFile();
    const QFileInfo info(settings);
    if (!settings.isEmpty() && info.isFile()) {
        // A link is removed whatever the read gives, while a plain file goes only when it was read
        // as settings without a foreign line. isFile follows links, so a link that leads nowhere
        // is left.
        const std::optional<IniText> ini = readIniFile(settings).text;
        if (info.isSymLink() || (ini && !ini->foreignLine()))
            QFile::remove(settings);
    }
    // Only NotWritable brings a box; any other result of storing the choice passes without a word.
    if (choice_.storeChoice() == SourceChoice::Store::NotWritable)
        rt_.dialogs.stop(readOnlyTitle,
                         QStringLiteral("The chosen source cannot be kept for the next start.\n\n")
                             + choice_.lastError());
}

bool MenuCommands::catalogueWritable(const QString &refused)
{
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(config_.aliases);
    // Both tables are asked because an import and a Clean change both. The first one with a
    // problem ends the check, so there is one box at most, headed by the caller's sentence on what
    // is refused.
    for (Table t : {Table::Category, Table::Files}) {
        const QString problem = catalogue->writeProblem(t);
        if (!problem.isEmpty()) {
            rt_.dialogs.stop(readOnlyTitle, refused + QStringLiteral("\n\n") + problem);
            return false;
        }
    }
    return true;
}

void MenuCommands::showImportInfo(const QString &textName)
{
    // Without import information for that button no box appears at all.
    if (const auto info = choice_.importInfo(textName))
        rt_.dialogs.information(info->title, info->text);
}

// Gives the description of the chosen source, or an empty string after a box has told the reason.
// Callers therefore stop on an empty result without a message of their own.
QString MenuCommands::importableSource()
{
    const QString description = choice_.getInfoSourceText();
    if (description.isEmpty()) {
        rt_.dialogs.stop(noSourceTitle, noSourceToImport);
        return {};
    }
    if (!catalogueWritable(QStringLiteral("The catalogue cannot be changed, so nothing can be imported into it.")))
        return {};
    return description;
}

// True means that the import form was opened and has handed control back; it says nothing of how
// many rows were loaded. False covers a refusal, a No, settings that could not be written and a
// form that did not open. importSource passes this answer on unchanged.
bool MenuCommands::dataImport()
{
    const QString description = importableSource();
    if (description.isEmpty())
        return false;
    // A table that is there but is not one the import can fill is named with
    // what is wrong with it before the import begins.
    for (Table t : {Table::Category, Table::Files}) {
        const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(config_.aliases);
        // A table that does not exist is let through; only one that exists and will not open stops
        // the import.
        if (catalogue->tableExists(t) && !catalogue->open(t)) {
            rt_.dialogs.stop(QStringLiteral("Error!"),
                             QStringLiteral("Unable to open file ") + aliasName
                                 + tableFileName(t).toLower() + QStringLiteral("\n\n")
                                 + catalogue->lastError());
            return false;
        }
    }
    // Says which file is read, so a user who put it elsewhere sees it before the wait.
    const QString indexFile = ListingFileImport(rt_, config_.aliases).indexFile(choice_.chosenName());
    if (!rt_.dialogs.question(QStringLiteral("Are you sure?"),
                              QStringLiteral("Uploading can take a while.  Are you sure you want to do this?\n\n"
                                             "The index file: %1")
                                  .arg(indexFile.isEmpty() ? QStringLiteral("none (the source has no Import Name)")
                                                           : indexFile)))
        return false;
    // Written before the menu is hidden, because the form is opened without arguments. When the
    // write fails, no form opens and the menu stays where it was.
    if (!writeImportINI(config_.aliases.settingsFile(), QStringLiteral("Import"),
                        sleepDuringImport_ ? QStringLiteral("True") : QStringLiteral("False"),
                        choice_.chosenName(), QString::number(sleepNth), description)) {
        reportWriteError(description);
        return false;
    }
    window_.hideWindow();
    const bool opened = forms_.openImport();
    // The menu comes back before a failure is reported, so the box does not appear with the menu
    // still hidden.
    window_.showWindow();
    if (!opened)
        reportUnopenedForm(QStringLiteral(":cica:importer"), forms_.lastError());
    return opened;
}

void MenuCommands::importFromFile()
{
    // Asked before the file dialog, so that nobody picks a file only to hear that no source is
    // chosen. importFile checks again, since it can also be called with a path directly.
    if (choice_.getInfoSourceText().isEmpty()) {
        rt_.dialogs.stop(noSourceTitle, noSourceToImport);
        return;
    }
    // An empty path means that the dialog gave no file, and the command ends without a message.
    const QString path = rt_.dialogs.openFileName(QStringLiteral("Import from File"), rt_.dialogs.downloadsFolder(),
                                                  QStringLiteral("Listings (*)"));
    if (!path.isEmpty())
        importFile(path);
}

void MenuCommands::importFile(const QString &path)
{
    const QString description = importableSource();
    // The order matters: importableSource has already found the catalogue writable, so the index
    // file is not replaced for an import that could not run. After a good copy dataImport still
    // asks its own question, and a No there leaves the new index file in place.
    if (!description.isEmpty()
        && ListingFileImport(rt_, config_.aliases).place(path, choice_.chosenName(), description))
        dataImport();
}

// Moves the menu's choice to the named source and runs the ordinary import on it. The choice stays
// on that source afterwards, whether or not the import ran.
bool MenuCommands::importSource(const QString &sourceName)
{
    const QString before = choice_.value();
    choice_.keepChoice(sourceName);
    // Reading the name back shows whether the choice took it. If it did not, the earlier choice is
    // restored before the box. The empty name is tested on its own, as it would equal the name of
    // an empty choice.
    if (choice_.chosenName() != sourceName || sourceName.isEmpty()) {
        choice_.setValue(before);
        rt_.dialogs.stop(QStringLiteral("Error!"),
                         QStringLiteral("%1 has no button on the menu, so its listing cannot be imported from here.")
                             .arg(sourceName));
        return false;
    }
    return dataImport();
}

void MenuCommands::viewResources()
{
    const QString description = choice_.getInfoSourceText();
    if (description.isEmpty()) {
        rt_.dialogs.stop(noSourceTitle, noSourceToDisplay);
        return;
    }
    // The browser learns its source from this section, so it is not opened when the write fails.
    // Unlike the import, viewing does not ask whether the catalogue can be written.
    if (!writeViewINI(config_.aliases.settingsFile(), QStringLiteral("View"), choice_.chosenName(),
                      description)) {
        reportWriteError(description);
        return;
    }
    window_.hideWindow();
    const bool opened = forms_.openBrowser(description);
    window_.showWindow();
    if (!opened)
        reportUnopenedForm(QStringLiteral(":cica:browser"), forms_.lastError());
}

void MenuCommands::reportWriteError(const QString &description)
{
    // Say why when it is not the :priv: folder: a FIFO or the like in the
    // file's place, a link out of the folder, a file that is no INI file, or
    // a line break the file cannot hold.
    const QString settings = config_.aliases.settingsFile();
    const IniRead read = readIniFile(settings);
    // The reasons are tried in order: why the file cannot be read, then why it cannot be written,
    // then a line break in the name or description. If none applies, the box holds only the
    // general text about the :priv: alias.
    QString why = read.text ? iniWriteProblem(settings, *read.text) : read.error;
    const auto hasLineBreak = [](const QString &text) {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    };
    if (why.isEmpty() && (hasLineBreak(description) || hasLineBreak(choice_.chosenName())))
        why = QStringLiteral("The source's name or description holds a line break, which the "
                             "settings file cannot hold.");
    rt_.dialogs.stop(writeErrorTitle,
                     why.isEmpty() ? writeErrorText : writeErrorText + QStringLiteral("\n\n") + why);
}

void MenuCommands::reportUnopenedForm(const QString &form, const QString &error)
{
    QString text = QStringLiteral("Unable to open form ") + form;
    if (!error.isEmpty())
        text += QStringLiteral("\n\n") + error;
    rt_.dialogs.stop(QStringLiteral("Error!"), text);
}

void MenuCommands::cleanPreviousVersion()
{
    // The menu stays live while the deletes run on another thread, so a second click can arrive
    // here before the first Clean has ended; it is ignored.
    if (cleaning_)
        return;
    // The Shift variant ignores the source but still wants one chosen.
    const QString description = choice_.getInfoSourceText();
    if (description.isEmpty()) {
        rt_.dialogs.stop(noSourceTitle, noSourceToImport);
        return;
    }
    if (!catalogueWritable(QStringLiteral("The catalogue cannot be changed, so nothing can be cleaned out of it.")))
        return;
    // Told before the question; taken again once it is answered, so that a
    // question left open keeps no import waiting.
    ImportLock lock(config_.aliases.cica());
    // An empty name stands for every source, both in the lock and in the message that another
    // program shows about it.
    const QString name = cleanShift_ ? QString() : choice_.chosenName();
    if (!lockForClean(lock, name))
        return;
    // The same lock object is passed on, and cleanAll or cleanSource takes it again after a Yes.
    lock.unlock();
    if (cleanShift_)
        cleanAll(lock);
    else
        cleanSource(description, lock);
}

// True means "go on", not "locked": it is also returned for a server and where the lock could not
// be had for another reason than a holder. Only a lock held elsewhere gives false, after a box
// naming the holder.
bool MenuCommands::lockForClean(ImportLock &lock, const QString &sourceName)
{
    // A server keeps a Clean off the rows of a running import by locks of its own.
    if (!config_.aliases.catalogueServer().isEmpty())
        return true;
    // Where no lock can be had, the deletes tell what fails, as for the import.
    if (lock.tryLock(ImportLock::Task::Clean, sourceName) != ImportLock::Result::HeldElsewhere)
        return true;
    const std::optional<ImportLock::Holder> holder = lock.holder();
    // The general wording stays when the holder cannot be read. Otherwise the task and name choose
    // the text: a Clean with an empty name gives "A Clean of every source", one with a name "A
    // Clean of" that source.
    QString running = QStringLiteral("Another import or Clean");
    if (holder && holder->task == ImportLock::Task::Import)
        running = QStringLiteral("An import of %1").arg(holder->sourceName);
    else if (holder && holder->sourceName.isEmpty())
        running = QStringLiteral("A Clean of every source");
    else if (holder)
        running = QStringLiteral("A Clean of %1").arg(holder->sourceName);
    rt_.dialogs.stop(catalogueInUseTitle,
                     QStringLiteral("%1 is running on the catalogue in '%2' (%3). Nothing is cleaned while it "
                                    "runs: wait until it has ended, then clean again.")
                         .arg(running, config_.aliases.cica(), ImportLock::holderText(holder)));
    return false;
}

MenuCommands::CleanTables MenuCommands::cleanTables(CatalogueStore &catalogue,
                                                    const std::function<bool(CatalogueStore &)> &clean)
{
    CleanTables t;
    // Both tables are tried before anything is deleted, since the decision below needs to know
    // about both.
    t.categoriesOpen = catalogue.open(Table::Category);
    t.filesOpen = catalogue.open(Table::Files);
    // A table that is there but does not open may still hold rows: the other
    // one keeps its rows too, so no file loses its category and no category
    // its files. A table that is not there holds none.
    const bool held = (!t.categoriesOpen && catalogue.tableExists(Table::Category))
        || (!t.filesOpen && catalogue.tableExists(Table::Files));
    // The tests stand before the call, so clean does not run when a table is held back. If CTGRY
    // does not exist and FILES opens, clean runs; if CTGRY exists but does not open, nothing is
    // deleted; if neither exists, deleted is false as well.
    t.deleted = !held && (t.categoriesOpen || t.filesOpen) && clean(catalogue);
    if (t.deleted) {
        t.files = catalogue.cleaned().files;
        t.categories = catalogue.cleaned().categories;
    }
    return t;
}

void MenuCommands::deleteOffThread(CleanTables &t, const std::function<bool(CatalogueStore &)> &clean)
{
    // The deletes of a large source take long: the menu stays painted.
    cleaning_ = true;
    // The work fills the caller's t by reference, and the caller reads it as soon as this method
    // returns. runOffThread must therefore come back only when the work has ended, which is also
    // when cleaning_ may be reset.
    runOffThread([&] {
        // The store is opened, used and closed inside the work, so it is not shared between
        // threads.
        const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(config_.aliases);
        t = cleanTables(*catalogue, clean);
    });
    cleaning_ = false;
}

void MenuCommands::reportCleaned(const CleanTables &t, const QString &of)
{
    if (!t.deleted)
        return;
    const auto count = [](qint64 n, const char *one, const char *many) {
        // %L1 groups the digits as the default locale does: 1234 gives "1,234 files" in an English
        // one. 1 gives "1 file", and 0 takes the plural, "0 files".
        return QStringLiteral("%L1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    rt_.status.show(QStringLiteral("Clean removed %1 and %2 of %3.")
                        .arg(count(t.files, "file", "files"), count(t.categories, "category", "categories"), of));
}

void MenuCommands::cleanAll(ImportLock &lock)
{
    if (!rt_.dialogs.question(
            QStringLiteral("Empty Source Database?"),
            QStringLiteral("This cleans out ALL source data.  Are you sure you want to do this?")))
        return;
    // An import may have started while the question was open, so the lock is asked for again, this
    // time to be kept until the deletes are done.
    if (!lockForClean(lock, QString()))
        return;
    QList<std::pair<QString, QString>> failures;
    CleanTables t;
    rt_.status.show(working);
    {
        WaitCursorScope wait(rt_.waitCursor);
        deleteOffThread(t, [](CatalogueStore &c) { return c.cleanAll(); });
        // Each table gets at most one message: that it could not be opened, or that its delete
        // failed. With a CTGRY that exists but does not open, the user sees the first for CTGRY
        // and the second for FILES, whose rows were kept because of it.
        if (!t.categoriesOpen)
            failures.append({QStringLiteral("Error!"), QStringLiteral("Unable to open file :cica:ctgry.db")});
        else if (!t.deleted)
            failures.append({QStringLiteral("Error"), categoryDeleteFailed});
        if (!t.filesOpen)
            failures.append({QStringLiteral("Error!"), QStringLiteral("Unable to open file :cica:files.db")});
        else if (!t.deleted)
            failures.append({QStringLiteral("Error"), filesDeleteFailed});
    }
    // Released before the boxes, so that one left open does not keep an import waiting.
    lock.unlock();
    rt_.status.clear();
    // Boxes come once the pointer is the arrow again, in the order the steps ran.
    for (const auto &[title, text] : std::as_const(failures))
        rt_.dialogs.stop(title, text);
    rt_.dialogs.information(
        QStringLiteral("Reminder!"),
        QStringLiteral("Remember that the database is empty.  You MUST use the import feature to reload data."));
    // Comes after the status line was cleared, so the counts stay readable. When nothing was
    // deleted the line stays empty.
    reportCleaned(t, QStringLiteral("every source"));
    window_.showWindow();
}

void MenuCommands::cleanSource(const QString &description, ImportLock &lock)
{
    if (!rt_.dialogs.question(QStringLiteral("Empty ") + description + QStringLiteral(" Data?"),
                              QStringLiteral("This cleans out only ") + description
                                  + QStringLiteral(" source data.  Are you sure you want to do this?")))
        return;
    // One copy of the name serves both the lock and the delete, so the two mean the same source
    // even if the choice changes while the deletes run.
    const QString name = choice_.chosenName();
    if (!lockForClean(lock, name))
        return;
    CleanTables t;
    rt_.status.show(working);
    {
        WaitCursorScope wait(rt_.waitCursor);
        deleteOffThread(t, [&](CatalogueStore &c) { return c.cleanSource(name); });
    }
    lock.unlock();
    rt_.status.clear();
    // One call deletes from both tables, so when it fails both boxes appear. When it succeeded
    // with one table missing, only that table's box appears, and the counts are still reported.
    if (!t.categoriesOpen || !t.deleted)
        rt_.dialogs.stop(QStringLiteral("Error"), categoryDeleteFailed);
    if (!t.filesOpen || !t.deleted)
        rt_.dialogs.stop(QStringLiteral("Error"), filesDeleteFailed);
    reportCleaned(t, description);
}

void MenuCommands::viewTransferLog()
{
    const QString log = config_.aliases.transferLogFile();
    // A viewer would wait on a FIFO for ever; it is no log of ours to delete either.
    if (const QString odd = notRegularFile(log); !odd.isEmpty()) {
        rt_.dialogs.stop(QStringLiteral("Error"),
                         (transferLogShift_ ? QStringLiteral("Unable to delete the transfer log.\n")
                                            : QStringLiteral("Unable to show the transfer log.\n"))
                             + odd);
        return;
    }
    // With Shift the log is deleted without a question, and the method ends here without starting
    // a viewer. A log that does not exist is no error.
    if (transferLogShift_) {
        if (!log.isEmpty() && QFileInfo(log).isFile())
            QFile::remove(log);
        // Its lines' sources go with it.
        if (const QString sources = TransferLog::sourcesPath(log); !log.isEmpty() && QFileInfo(sources).isFile())
            QFile::remove(sources);
        return;
    }
    // The viewer gets the path as its one argument, never through a shell.
    const bool started = log.isEmpty() ? false
        : config_.textViewer.isEmpty()  ? rt_.launcher.openWithDefaultApplication(log)
                                        : rt_.launcher.startDetached(config_.textViewer, {log});
    // started is also false when there is no log path at all, as neither way of opening is tried
    // then.
    if (!started)
        reportViewerNotStarted(log);
}

void MenuCommands::reportViewerNotStarted(const QString &log)
{
    // Says where the viewer is named, so the user can name one that works.
    const QString setting = config_.configFile.isEmpty()
        ? QStringLiteral("[Programs] viewer")
        : QStringLiteral("[Programs] viewer in %1").arg(config_.configFile);
    // With no viewer configured the text tells how to name one; with one configured it names the
    // viewer that failed and the setting to check. The setting is given with its file's path only
    // when a configuration file is in use.
    const QString text = config_.textViewer.isEmpty()
        ? QStringLiteral("Unable to show the transfer log %1: the desktop has no program for text "
                         "files.\n\nName a plain-text viewer as %2, for example viewer=mousepad.")
              .arg(log, setting)
        : QStringLiteral("Unable to show the transfer log %1: the viewer \"%2\" could not be "
                         "started.\n\nCheck %3.")
              .arg(log, config_.textViewer, setting);
    rt_.dialogs.stop(QStringLiteral("Viewer Failed"), text);
}

void MenuCommands::findInCatalogue()
{
    // No chosen source is needed and nothing goes into the settings file, since the search is
    // opened without parameters.
    window_.hideWindow();
    const bool opened = forms_.openFind();
    window_.showWindow();
    if (!opened)
        reportUnopenedForm(QStringLiteral(":cica:find"), forms_.lastError());
}

QString MenuCommands::aboutText() const
{
    const QString settings = config_.configFile.isEmpty()
        ? QStringLiteral("Settings file: none, the built-in settings are used")
        : QStringLiteral("Settings file: %1").arg(QDir::toNativeSeparators(config_.configFile));
    // TARNWICK_VERSION has to be a string literal, as QStringLiteral takes nothing else. The three
    // texts are put in by one arg call, so a "%1" inside a folder name is not taken for a place to
    // fill.
    return QStringLiteral("Tarnwick %1\n\n%2\n%3").arg(QStringLiteral(TARNWICK_VERSION), catalogueInUse(config_.aliases), settings);
}

void MenuCommands::about()
{
    rt_.dialogs.information(QStringLiteral("About Tarnwick"), aboutText());
}

void MenuCommands::exit()
{
    // Only asks the window to close. The settings file and the stored choice are dealt with in
    // close, which is not called from here.
    if (rt_.dialogs.question(QStringLiteral("Exit"), QStringLiteral("Do you want to quit?")))
        window_.closeWindow();
}

QString MenuCommands::sourceBoxHelp()
{
    return QStringLiteral("Select the information source to view or download into.\n\n")
        + QStringLiteral("Right Click on the mouse button to display information on the previous file import.\n\n")
        + QStringLiteral("The setting will be saved when you exit.");
}

// Put together on each call, because the file name in it follows the chosen source. For a source
// without an Import Name the quotes are left empty.
QString MenuCommands::dataImportHelp() const
{
    return QStringLiteral("Import data from index file.  The index name depends upon the Information Source.\n\n")
        + QStringLiteral("Download index as an ASCII file with the name '")
        + getSourceFileName(config_.aliases, aliasName, QStringLiteral("source"), choice_.chosenName())
        + QStringLiteral("', and place in the ") + aliasName + QStringLiteral(" alais directory.\n\n")
        + QStringLiteral("Hold SHIFT down while clicking to minimize timeslicing: ie run MODAL.");
}

QString MenuCommands::viewResourcesHelp()
{
    return QStringLiteral("Display view of all available topics/categorys");
}

QString MenuCommands::cleanHelp()
{
    return QStringLiteral("Empty records related to the selected Source.\n\n")
        + QStringLiteral("Moved or Updated files may cause older versions of the files to appear as new.\n\n")
        + QStringLiteral("This deletes all records in the database for the selected source.  Hold down SHIFT to delete ALL records regardless of Source.\n\n")
        + QStringLiteral("Run the import utility to refresh the database.");
}

QString MenuCommands::transferLogHelp()
{
    return QStringLiteral("Open NotePad with the list of file names you have selected for downloading.\n\n")
        + QStringLiteral("Press SHIFT while clicking on this button to clean out the transfer log.\n\n")
        + QStringLiteral("The transfer log is stored in your :PRIV: directory.");
}

QString MenuCommands::exitHelp()
{
    return QStringLiteral("Exit application.");
}

QString MenuCommands::catalogueHelp()
{
    // The keys are written out in this text, so a shortcut that changes has to be changed here
    // too.
    return QStringLiteral("Sources (Ctrl+Shift+S): add, change or remove information sources.\n\n")
        + QStringLiteral("Import from File (Ctrl+Shift+I): copy a downloaded index file in under the chosen "
                         "source's Import Name and import it.  Dropping the file on a source does the same.\n\n")
        + QStringLiteral("Fetch Listing (Ctrl+Shift+L): fetch the chosen source's listing from its listing address "
                         "and import it when it changed.  Fetch All Listings does so for every source with one.\n\n")
        + QStringLiteral("Download All on the Transfer Log (Ctrl+Shift+D): fetch every file on the transfer log "
                         "into your Downloads folder.");
}

} // namespace tarnwick
