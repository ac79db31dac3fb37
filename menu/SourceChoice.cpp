/*
 * Holds the source list in memory between short visits to the catalogue's source table. open()
 * fills the labels, the description-to-name map and the button value, and the later lookups work
 * from these: value to button number, button to label, label to source name. importInfo() and
 * storeChoice() open the catalogue again, so they see the table as it is at that moment.
 * storeChoice() relies on an earlier open(), since without labels no button counts as chosen.
 */
#include "SourceChoice.h"

#include "catalogue/CatalogueStore.h"
#include "catalogue/Transaction.h"

#include <QLocale>

namespace tarnwick {

namespace {
const QString yes = QStringLiteral("Yes");
}

bool SourceChoice::open()
{
    labels_.clear();
    sourceNames_.clear();
    value_.clear();
    error_.clear();

    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(aliases_);
    if (!catalogue->open(Table::Source)) {
        error_ = catalogue->lastError();
        return false;
    }
    const std::optional<std::vector<SourceRecord>> records = catalogue->sources();
    catalogue->close(Table::Source);
    if (!records) {
        error_ = QStringLiteral("%1: %2").arg(catalogue->tableLocation(Table::Source), catalogue->lastError());
        return false;
    }

    int counter = 0;
    for (const SourceRecord &record : *records) {
        ++counter;
        // Keyed by description: when two records share one, the later record's name replaces the
        // earlier.
        sourceNames_.insert(record.sourceDescription, record.sourceName);
        if (counter <= buttonCount)
            labels_ << record.sourceDescription;
        // The count runs on past the buttons: a "Yes" on the eighth record gives "8", which
        // chosenButton() takes as no choice.
        if (record.selected == yes)
            value_ = QString::number(counter);
    }
    return true;
}

void SourceChoice::keepChoice(const QString &sourceName)
{
    value_.clear();
    for (int i = 0; i < labels_.size(); ++i) {
        // Only sources with a button are searched, so one past the sixth leaves the value blank; a
        // match on the third label gives "3".
        if (!sourceName.isEmpty() && sourceNames_.value(labels_.at(i)) == sourceName) {
            value_ = QString::number(i + 1);
            return;
        }
    }
}

int SourceChoice::chosenButton() const
{
    bool ok = false;
    const int button = value_.toInt(&ok);
    // Converting back refuses spellings that toInt() accepts: "01" reads as 1 but is not "1", so
    // it gives 0. The upper bound is the number of labels, so "5" is no choice when four sources
    // are listed.
    if (!ok || QString::number(button) != value_ || button < 1 || button > labels_.size())
        return 0;
    return button;
}

QString SourceChoice::getInfoSourceText() const
{
    const int button = chosenButton();
    return button == 0 ? QString() : labels_.at(button - 1);
}

QString SourceChoice::chosenName() const
{
    return sourceNames_.value(getInfoSourceText());
}

std::optional<SourceChoice::ImportInfo> SourceChoice::importInfo(const QString &textName) const
{
    const std::unique_ptr<CatalogueStore> catalogue = openCatalogue(aliases_);
    if (!catalogue->open(Table::Source))
        return std::nullopt;
    const Lookup<SourceRecord> record = catalogue->sourceByDescription(textName);
    catalogue->close(Table::Source);
    if (!record)
        return std::nullopt;
    const QString date = record->lastImportDate.isValid()
        ? QLocale::system().toString(record->lastImportDate, QLocale::ShortFormat)
        : QString();
    return ImportInfo{textName,
                      QStringLiteral("Source Name = ") + record->sourceName + QLatin1Char('\n')
                          + QStringLiteral("Date last Imported = ") + date + QLatin1Char('\n')
                          + QStringLiteral("Time spent importing = ") + record->importElapsedTime};
}

SourceChoice::Store SourceChoice::storeChoice()
{
    if (getInfoSourceText().isEmpty())
        return Store::Unchanged;
    const QString name = chosenName();
    const std::unique_ptr<CatalogueStore> opened = openCatalogue(aliases_);
    CatalogueStore &catalogue = *opened;
    if (!catalogue.open(Table::Source))
        return Store::Failed;
    const std::optional<std::vector<SourceRecord>> records = catalogue.sources();
    if (!records)
        return Store::Failed;
    std::optional<SourceRecord> selected;
    for (const SourceRecord &record : *records) {
        if (record.selected == yes) {
            selected = record;
            break;
        }
    }
    if (selected && selected->sourceName == name)
        return Store::Unchanged;
    // Tested only once a change is due, so a user without write access whose choice is already
    // stored gets Unchanged and no complaint.
    if (!catalogue.isWritable(Table::Source)) {
        error_ = catalogue.writeProblem(Table::Source);
        return Store::NotWritable;
    }

    // Both changes or neither: a crash in between never leaves two or no "Yes".
    auto store = [&] {
        Transaction transaction(catalogue);
        // The old "Yes" is taken away first; any failure from here on returns before commit().
        if (!transaction || (selected && !catalogue.setSelected(selected->id, QStringLiteral("No"))))
            return false;
        const Lookup<SourceRecord> chosen = catalogue.sourceByName(name);
        if (chosen.isFailed())
            return false;
        // When the name is gone, the old choice stays: nothing changes.
        std::optional<qint64> id;
        // If record 3 was just set to "No" and the chosen name no longer exists, id becomes 3 and
        // the next step gives it back its "Yes". With neither a chosen nor an old record there is
        // nothing to set.
        if (chosen)
            id = chosen->id;
        else if (selected)
            id = selected->id;
        if (id && !catalogue.setSelected(*id, yes))
            return false;
        return transaction.commit();
    };
    const bool ok = store();
    catalogue.close(Table::Source);
    return ok ? Store::Stored : Store::Failed;
}

} // namespace tarnwick
