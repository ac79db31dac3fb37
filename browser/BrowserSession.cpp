/*
 * Holds the browser's state and turns the form's choices into catalogue lookups. open() comes
 * first and loads the sources; changeSource() then sets the source name and its categories, and
 * showCategory() uses that name to fill the file list. The searches and rowOfFile() work on the
 * list shown last. Reasons for failed table openings are stored and come out when the categories
 * or files are asked for.
 */
#include "BrowserSession.h"

#include "catalogue/RegularFile.h"
#include "shared/Settings.h"

#include <QFileInfo>

namespace tarnwick {

// The members are built in the order the header declares them, so catalogue_ must stay above
// files_, which takes a reference to it.
BrowserSession::BrowserSession(Runtime &runtime, const Configuration &config)
    : runtime_(runtime),
      boxes_(runtime.dialogs),
      config_(config),
      catalogue_(openCatalogue(config.aliases)),
      log_(config.aliases.transferLogFile()),
      files_(std::make_unique<FileListModel>(*catalogue_))
{
}

BrowserSession::~BrowserSession()
{
    close();
}

void BrowserSession::open()
{
    categoriesOpenError_.clear();
    // A category table that does not exist counts as no error and leaves the text empty.
    if (!catalogue_->open(Table::Category) && catalogue_->tableExists(Table::Category))
        categoriesOpenError_ = catalogue_->lastError();
    catalogue_->open(Table::Source);
    // Kept for showCategory(), which reports it in preference to the list's own error.
    filesError_ = catalogue_->open(Table::Files) ? QString() : catalogue_->lastError();
    // Appending keeps the download list of earlier visits; the menu's Shift
    // variant of View Transfer Log is the way to empty it. Only a FIFO or the
    // like in its place is told at once; other failures show when used.
    if (!log_.open() && !notRegularFile(log_.path()).isEmpty())
        runtime_.dialogs.stop(QStringLiteral("Error"),
                              QStringLiteral("Unable to open the download list.\n") + log_.lastError());

    if (auto all = catalogue_->sources())
        sources_ = std::move(*all);
    // The cursor starts on the first source, so changeSource() has a record to fall back on when
    // its description is unknown.
    if (!sources_.empty())
        sourceTC_ = sources_.front();

    sourceName_.clear();
    sourceDescription_.clear();
    readViewINI(config_.aliases.settingsFile(), QStringLiteral("View"), sourceName_,
                sourceDescription_);
}

// The list is emptied while its tables are still open. The destructor calls this as well, so it
// can run twice.
void BrowserSession::close()
{
    files_->clear();
    catalogue_->close(Table::Category);
    catalogue_->close(Table::Source);
    catalogue_->close(Table::Files);
    log_.close();
}

QStringList BrowserSession::sourceDescriptions() const
{
    QStringList descriptions;
    for (const SourceRecord &source : sources_)
        descriptions << source.sourceDescription;
    return descriptions;
}

std::optional<QStringList> BrowserSession::changeSource(const QString &description)
{
    if (description.isEmpty())
        return std::nullopt;
    runtime_.status.show(description);

    // A description no record has leaves the cursor where it stood.
    if (auto found = catalogue_->sourceByDescription(description))
        sourceTC_ = std::move(found).record();
    // The name follows the cursor, not the text asked for: after an unknown description the
    // categories of the source that was current are listed again.
    sourceName_ = sourceTC_ ? sourceTC_->sourceName : QString();

    // A reason from open() takes precedence; the read error below is recorded only when there is
    // none and the table is open.
    categoriesError_ = categoriesOpenError_;
    if (auto range = catalogue_->categoriesOf(sourceName_)) {
        categoryRange_ = std::move(*range);
    } else {
        runtime_.sound.beep();
        categoryRange_.clear();
        if (categoriesError_.isEmpty() && catalogue_->isOpen(Table::Category))
            categoriesError_ = QStringLiteral("%1: %2").arg(catalogue_->tableLocation(Table::Category),
                                                           catalogue_->lastError());
    }
    // The first category becomes the cursor, so a showCategory() with an unknown name right after
    // this beeps and shows that one.
    categoryTC_.reset();
    if (!categoryRange_.empty())
        categoryTC_ = categoryRange_.front();

    QStringList names;
    names.reserve(qsizetype(categoryRange_.size()));
    for (const CategoryRecord &category : categoryRange_)
        names << category.categoryName;
    // An empty list means the source has no categories to show, whereas nullopt above means
    // nothing was changed.
    return names;
}

bool BrowserSession::showCategory(const QString &categoryName)
{
    if (auto found = catalogue_->category(sourceName_, categoryName))
        categoryTC_ = std::move(found).record();
    else
        runtime_.sound.beep();
    if (!categoryTC_)
        return false;
    // shown_ is apart from the cursor because changeSource() moves the cursor while the file list
    // still holds the earlier category.
    shown_ = categoryTC_;
    // An unreadable list is reported in a box, but the category still counts as shown and the
    // result is true.
    if (!files_->setCategory(shown_->sourceName, shown_->pathName))
        boxes_.filesUnreadable(filesError_.isEmpty() ? files_->lastError() : filesError_);
    return true;
}

// Shared end of the searches: passes the found row and its key to the model and returns the row,
// or nullopt when the lookup is empty.
std::optional<int> BrowserSession::noted(const Lookup<FileLocation> &location)
{
    if (!location)
        return std::nullopt;
    const int row = int(location->row);
    files_->noteRow(row, location->key);
    return row;
}

std::optional<int> BrowserSession::previousNew(int currentRow)
{
    // The search starts from the key of the current file, so a row the model cannot supply ends it
    // here.
    const std::optional<FileListRow> current = files_->rowAt(currentRow);
    if (!current)
        return std::nullopt;
    return noted(files_->query().previousNew(current->key, currentRow));
}

std::optional<int> BrowserSession::findNext(FileColumn column, const QString &value, int afterRow)
{
    std::optional<FileKey> after;
    if (const std::optional<FileListRow> row = files_->rowAt(afterRow))
        after = row->key;
    else
        afterRow = -1;
    return noted(files_->query().findNext(column, value, after, afterRow));
}

// Looks only through the categories loaded by the last changeSource(), so the file's source must
// be made current first.
std::optional<QString> BrowserSession::categoryWithPath(const QString &pathName) const
{
    for (const CategoryRecord &category : categoryRange_)
        if (category.pathName == pathName)
            return category.categoryName;
    return std::nullopt;
}

std::optional<int> BrowserSession::rowOfFile(const FileKey &key)
{
    const std::optional<qint64> row = files_->query().position(key);
    // Rows run from 0 to rowCount() - 1, so position 40 in a list of 40 is refused. The test also
    // ensures that the row fits the int that noted() casts it to.
    if (!row || *row >= files_->rowCount())
        return std::nullopt;
    return noted(Lookup<FileLocation>::found(FileLocation{key, *row}));
}

// Searches the records loaded by open() without moving the source cursor.
std::optional<QString> BrowserSession::descriptionOf(const QString &sourceName) const
{
    for (const SourceRecord &source : sources_)
        if (source.sourceName == sourceName)
            return source.sourceDescription;
    return std::nullopt;
}

} // namespace tarnwick
