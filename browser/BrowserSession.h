#pragma once

#include "BrowserBoxes.h"
#include "FileListModel.h"

#include "catalogue/CatalogueStore.h"
#include "shared/Configuration.h"
#include "catalogue/FileList.h"
#include "catalogue/Records.h"
#include "catalogue/TransferLog.h"
#include "runtime/Runtime.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwick {

// What the browser knows between its opening and its closing: the catalogue
// connection, the source and category cursors, the shown category with its
// file list, and the transfer log. The form shows this state; the commands
// work on it.
class BrowserSession {
public:
    BrowserSession(Runtime &runtime, const Configuration &config);
    ~BrowserSession();
    BrowserSession(const BrowserSession &) = delete;
    BrowserSession &operator=(const BrowserSession &) = delete;

    // Opens the tables and the transfer log and reads the "View" settings.
    // Failures to open are not reported here; they show when used.
    void open();
    void close();

    Runtime &runtime() { return runtime_; }
    const BrowserBoxes &boxes() const { return boxes_; }
    const Configuration &config() const { return config_; }
    CatalogueStore &catalogue() { return *catalogue_; }
    FileListModel &files() { return *files_; }
    TransferLog &transferLog() { return log_; }

    QString sourceName() const { return sourceName_; }
    QString sourceDescription() const { return sourceDescription_; }
    // The SOURCE.DB record the source cursor stands on.
    const std::optional<SourceRecord> &sourceRecord() const { return sourceTC_; }
    // Every source's description, in table order.
    QStringList sourceDescriptions() const;

    // The source change for a new value of the source field: locates the
    // source and restricts the categories to it. Returns the category names
    // for the list, in key order. Nothing happens for a blank description.
    std::optional<QStringList> changeSource(const QString &description);

    // Locates the category by name among the current source's (a beep when
    // there is none; the cursor stays) and shows the category on which the
    // cursor stands. False when there is none to show.
    bool showCategory(const QString &categoryName);
    const std::optional<CategoryRecord> &shownCategory() const { return shown_; }
    // Why the categories of a CTGRY.DB that is there could not be read; ""
    // when they could, or when there is no CTGRY.DB (no categories at all).
    QString categoriesError() const { return categoriesError_; }

    // The searches of the shown category's file list. A row found is noted in
    // the list, so the pages around it are read from there.
    // The nearest new file before `currentRow`; none when that is no row of the list.
    std::optional<int> previousNew(int currentRow);
    // The first file after `afterRow` (from the first file when that is no row
    // of the list) whose `column` matches `value`: text columns by their
    // beginning in any letter case, the Date column by the date it names.
    std::optional<int> findNext(FileColumn column, const QString &value, int afterRow);

    // For a file found elsewhere: the first category of the current source
    // with that path, and the file's row in the shown category's list.
    std::optional<QString> categoryWithPath(const QString &pathName) const;
    std::optional<int> rowOfFile(const FileKey &key);
    // The description of the SOURCE.DB record with that name.
    std::optional<QString> descriptionOf(const QString &sourceName) const;

private:
    std::optional<int> noted(const Lookup<FileLocation> &location);

    Runtime &runtime_;
    BrowserBoxes boxes_;
    Configuration config_;
    std::unique_ptr<CatalogueStore> catalogue_;
    TransferLog log_;
    std::unique_ptr<FileListModel> files_;
    std::vector<SourceRecord> sources_;
    std::optional<SourceRecord> sourceTC_;
    std::vector<CategoryRecord> categoryRange_;
    std::optional<CategoryRecord> categoryTC_;
    std::optional<CategoryRecord> shown_;
    QString sourceName_;
    QString sourceDescription_;
    QString filesError_; // why FILES.DB did not open
    QString categoriesOpenError_;
    QString categoriesError_;
};

} // namespace tarnwick
