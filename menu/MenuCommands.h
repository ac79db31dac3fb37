#pragma once

#include "FormLauncher.h"
#include "SourceChoice.h"

#include "catalogue/Schema.h"
#include "shared/Configuration.h"
#include "runtime/Runtime.h"

#include <QString>

#include <functional>

namespace tarnwick {

class CatalogueStore;
class ImportLock;

// The menu's behaviour without its widgets: open and close, the five commands
// with their Shift flags, the right-click box and the help texts.
class MenuCommands {
public:
    MenuCommands(Runtime &runtime, const Configuration &config, FormLauncher &forms,
                 MenuWindow &window);

    SourceChoice &choice() { return choice_; }
    const SourceChoice &choice() const { return choice_; }

    // Reads the sources. When SOURCE.DB cannot be read a stop box names the
    // file and the problem, with `startupProblems` (configuration, delivery)
    // added; problems alone get a box of their own.
    void open(const QString &startupProblems = {});
    // Deletes the settings file and stores the choice.
    void close();

    void showImportInfo(const QString &textName);

    // True once the import form has run (it may have been aborted there);
    // false when the user said No or it could not start.
    bool dataImport();
    // Import from File: the file chooser opens in the Downloads folder; the
    // chosen file goes into :cica: under the chosen source's Import Name
    // (see ListingFileImport) and Data Import runs on it.
    void importFromFile();
    void importFile(const QString &path);
    // Data Import of the source of that name, which becomes the chosen one;
    // a box when it has no button on the menu (the choice then stays).
    // True once its import has run, as dataImport().
    bool importSource(const QString &sourceName);
    void viewResources();
    // The deletes run on a thread of their own while the menu waits for
    // them, painted, with the wait cursor and a status line.
    void cleanPreviousVersion();
    bool isCleaning() const { return cleaning_; }
    void viewTransferLog();
    void exit();
    // F3: Find in Catalogue.
    void findInCatalogue();
    // Help's About: the version, the catalogue in use and the settings file.
    void about();
    QString aboutText() const;

    // The Shift state at the last release over each button.
    void dataImportReleased(bool shiftDown) { sleepDuringImport_ = !shiftDown; }
    void cleanReleased(bool shiftDown) { cleanShift_ = shiftDown; }
    void transferLogReleased(bool shiftDown) { transferLogShift_ = shiftDown; }
    bool sleepDuringImport() const { return sleepDuringImport_; }
    bool cleanShift() const { return cleanShift_; }
    bool transferLogShift() const { return transferLogShift_; }

    static QString sourceBoxHelp();
    QString dataImportHelp() const;
    static QString viewResourcesHelp();
    static QString cleanHelp();
    static QString transferLogHelp();
    static QString exitHelp();
    static QString catalogueHelp();

    static constexpr int sleepNth = 250;
    static inline const QString aliasName = QStringLiteral(":cica:");

private:
    // False, after a box naming the folder and why, when the catalogue's
    // tables cannot be changed; `refused` says what is not done.
    bool catalogueWritable(const QString &refused);
    // The chosen source's description when it may be imported into; "" after a box.
    QString importableSource();
    // On the table files, the catalogue's import lock for a Clean of the
    // source (of every source when null); false, after a box naming who
    // holds it, when an import or another Clean does.
    bool lockForClean(ImportLock &lock, const QString &sourceName);
    struct CleanTables {
        bool categoriesOpen = false;
        bool filesOpen = false;
        bool deleted = false; // both tables' rows went, or neither table's
        qint64 files = 0;
        qint64 categories = 0;
    };
    // After the boxes, the status line says what went.
    void reportCleaned(const CleanTables &t, const QString &of);
    static CleanTables cleanTables(CatalogueStore &catalogue,
                                   const std::function<bool(CatalogueStore &)> &clean);
    // Opens the catalogue and runs cleanTables() off the window's thread.
    void deleteOffThread(CleanTables &t, const std::function<bool(CatalogueStore &)> &clean);
    void cleanAll(ImportLock &lock);
    void cleanSource(const QString &description, ImportLock &lock);
    void reportUnopenedForm(const QString &form, const QString &error);
    void reportWriteError(const QString &description);
    void reportViewerNotStarted(const QString &log);

    Runtime &rt_;
    Configuration config_;
    FormLauncher &forms_;
    MenuWindow &window_;
    SourceChoice choice_;
    bool sleepDuringImport_ = true;
    bool cleanShift_ = false;
    bool transferLogShift_ = false;
    bool cleaning_ = false;
};

} // namespace tarnwick
