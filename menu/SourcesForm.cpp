/*
 * Builds the Sources window and moves entries between its widgets and SourceEditor. Two members
 * hold the state: row_ says which source is shown, and shown_ holds its text as first displayed.
 * Picking another row, pressing New and closing go through leaveEntry, which compares the widgets
 * with shown_ and may call save. After a store or a removal, showList rebuilds the list from the
 * editor's rows and shows an entry again, which renews both members. List signals are blocked
 * while the form itself changes the list, so pickRow answers the user's choices and not the form's
 * own.
 */
#include "SourcesForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

struct FieldLayout {
    SourceField field;
    const char *name;
    const char *help;
};

// Drives buildScreen, top to bottom. A SourceField without an entry here gets no widgets, and
// fields_.at and messages_.at would then throw for it.
constexpr FieldLayout fieldLayouts[] = {
    {SourceField::Name, "Source_Name", "The name the catalogue keeps the source's rows under, at most 15 characters."},
    {SourceField::Description, "Source_Description", "What the menu's source button shows."},
    {SourceField::InternetAddress, "InterNet_Address", "The archive's host, for the browser's FTP command."},
    {SourceField::ImportName, "Import_Name", "The index file's name in :cica:."},
    {SourceField::Routine, "Import_Routine", "1 to 6, or the listing's format: ls-lR, aminet, master-index, cpan, "
                                             "files.bbs."},
    {SourceField::Interleave, "Import_Interleave", "Lines the import reads in one step."},
    {SourceField::ListingAddress, "Listing_Address",
     "Where the archive publishes its listing: an http://, https:// or ftp:// address (an FTP password comes from "
     "~/.netrc)."},
};

const QStringList routines = {"1", "2", "3", "4", "5", "6", "ls-lR", "aminet", "master-index", "cpan", "files.bbs"};

} // namespace

SourcesForm::SourcesForm(Runtime &runtime, const Aliases &aliases, QWidget *parent)
    : QDialog(parent), rt_(runtime), editor_(runtime, aliases)
{
    setObjectName(QStringLiteral("sources"));
    setWindowTitle(QStringLiteral("Sources"));
    buildScreen();
    // The widgets must exist and the rows be loaded before showList, which fills the one from the
    // other; the empty name selects the first source.
    editor_.load();
    showList(QString());
}

void SourcesForm::buildScreen()
{
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Source_List"));
    list_->setAccessibleName(QStringLiteral("Sources"));
    list_->setMinimumWidth(240); // the descriptions read whole, as on the menu's buttons
    connect(list_, &QListWidget::currentRowChanged, this, &SourcesForm::pickRow);

    auto *grid = new QGridLayout;
    int line = 0;
    for (const FieldLayout &item : fieldLayouts) {
        const QString caption = sourceFieldCaption(item.field);
        QWidget *control = nullptr;
        if (item.field == SourceField::Routine) {
            auto *combo = new QComboBox(this);
            combo->setEditable(true);
            combo->addItems(routines);
            control = combo;
        } else {
            control = new QLineEdit(this);
        }
        control->setObjectName(QString::fromLatin1(item.name));
        control->setAccessibleName(caption);
        control->setToolTip(QString::fromLatin1(item.help));
        auto *label = new QLabel(caption + QLatin1Char(':'), this);
        label->setBuddy(control);
        auto *message = new QLabel(this);
        message->setObjectName(QString::fromLatin1(item.name) + QStringLiteral("_Message"));
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color: #b00000"));
        message->hide();
        grid->addWidget(label, line, 0);
        grid->addWidget(control, line, 1);
        grid->addWidget(message, line + 1, 1);
        fields_[item.field] = control;
        messages_[item.field] = message;
        line += 2;
    }
    grid->setColumnMinimumWidth(1, 320);

    const auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so one with the focus would take Enter; with
        // that off, Enter goes to Save, the default button.
        b->setAutoDefault(false);
        return b;
    };
    new_ = button("New_Source_Button", QStringLiteral("&New"));
    save_ = button("Save_Source_Button", QStringLiteral("&Save"));
    remove_ = button("Remove_Source_Button", QStringLiteral("&Remove"));
    close_ = button("Close_Sources_Button", QStringLiteral("Close"));
    save_->setDefault(true);
    connect(new_, &QPushButton::clicked, this, [this] {
        // newSource overwrites the fields without asking, so the question has to come first.
        if (leaveEntry())
            newSource();
    });
    connect(save_, &QPushButton::clicked, this, &SourcesForm::save);
    connect(remove_, &QPushButton::clicked, this, &SourcesForm::removeSource);
    // QDialog's close event calls reject, so this button asks about changes as Escape does, and
    // the window stays open if reject does not hide it.
    connect(close_, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {new_, save_, remove_})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close_);
    auto *right = new QVBoxLayout;
    right->addLayout(grid);
    right->addStretch();
    right->addLayout(buttons);
    auto *top = new QHBoxLayout(this);
    top->addWidget(list_, 2);
    top->addLayout(right, 3);
    resize(800, 460); // room for a reason under every field
}

QString SourcesForm::text(SourceField field) const
{
    QWidget *control = fields_.at(field);
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentText().trimmed();
    // The cast holds because buildScreen creates a line edit for any field that is not a combo
    // box.
    return static_cast<QLineEdit *>(control)->text().trimmed();
}

void SourcesForm::setText(SourceField field, const QString &text)
{
    QWidget *control = fields_.at(field);
    if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentText(text);
    else
        static_cast<QLineEdit *>(control)->setText(text);
}

SourceEntry SourcesForm::entry() const
{
    // The order must follow the members of SourceEntry: they are all QString, so the compiler
    // would not notice two swapped fields.
    return {text(SourceField::Name),       text(SourceField::Description), text(SourceField::InternetAddress),
            text(SourceField::ImportName), text(SourceField::Routine),     text(SourceField::Interleave),
            text(SourceField::ListingAddress)};
}

void SourcesForm::showEntry(const SourceEntry &e)
{
    setText(SourceField::Name, e.name);
    setText(SourceField::Description, e.description);
    setText(SourceField::InternetAddress, e.internetAddress);
    setText(SourceField::ImportName, e.importName);
    setText(SourceField::Routine, e.routine);
    setText(SourceField::Interleave, e.interleave);
    setText(SourceField::ListingAddress, e.listingAddress);
    // Read back from the widgets and not copied from e, because text() trims. A stored "Main "
    // reads back as "Main"; compared with e, it would look like a change the user never made.
    shown_ = entry();
    clearMessages();
}

void SourcesForm::clearMessages()
{
    for (auto &[field, message] : messages_) {
        message->clear();
        message->hide();
    }
}

void SourcesForm::showList(const QString &current)
{
    // Clearing the list and selecting a row emit currentRowChanged, which would run pickRow and
    // its question in the middle of the rebuild.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (const SourceEditor::Row &row : editor_.rows()) {
        auto *item = new QListWidgetItem(row.record.sourceDescription, list_);
        item->setToolTip(row.record.sourceName);
    }
    // An empty name means the first row, or -1 when there are no sources. A negative row, also
    // from rowOf, opens a blank new entry instead.
    const int row = current.isEmpty() ? (editor_.rows().empty() ? -1 : 0) : editor_.rowOf(current);
    if (row < 0) {
        newSource();
        return;
    }
    list_->setCurrentRow(row);
    showRow(row);
}

void SourcesForm::showRow(int row)
{
    if (row < 0 || row >= int(editor_.rows().size()))
        return;
    row_ = row;
    remove_->setEnabled(true);
    showEntry(SourceEditor::entryOf(editor_.rows()[std::size_t(row)]));
}

void SourcesForm::pickRow(int row)
{
    if (row == row_)
        return;
    const int shown = row_;
    // The list has already moved its highlight by now, so staying on the entry means putting the
    // selection back, with signals blocked to keep pickRow from running again.
    if (!leaveEntry()) {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(shown);
        return;
    }
    // Storing rebuilt the list in the same order; a new source went last.
    const QSignalBlocker quiet(list_);
    // A store inside leaveEntry selected the stored source in the rebuilt list, so the picked row
    // is selected once more.
    list_->setCurrentRow(row);
    showRow(row);
}

// A No answer returns true without touching the fields; the caller then replaces the entry or
// closes. After Yes the result is that of save, so an entry with problems keeps the user on it.
bool SourcesForm::leaveEntry()
{
    if (entry() == shown_)
        return true;
    const QString what = row_ >= 0 ? editor_.rows()[std::size_t(row_)].record.sourceName : QStringLiteral("the new source");
    if (!rt_.dialogs.question(QStringLiteral("Save Changes?"),
                              QStringLiteral("The changes to %1 are not stored yet.  Store them?").arg(what)))
        return true;
    return save();
}

void SourcesForm::reject()
{
    if (leaveEntry())
        QDialog::reject();
}

void SourcesForm::newSource()
{
    {
        const QSignalBlocker quiet(list_);
        list_->setCurrentRow(-1);
        list_->clearSelection();
    }
    row_ = -1;
    remove_->setEnabled(false);
    // These values become shown_, so a new entry nobody has typed in can be left without a
    // question.
    showEntry({QString(), QString(), QString(), QString(), QStringLiteral("1"), QStringLiteral("250"), QString()});
    fields_.at(SourceField::Name)->setFocus(Qt::OtherFocusReason);
}

bool SourcesForm::save()
{
    clearMessages();
    const SourceEntry e = entry();
    bool saved = false;
    const std::vector<FieldProblem> problems = editor_.save(row_, e, &saved);
    for (const FieldProblem &p : problems) {
        QLabel *message = messages_.at(p.field);
        message->setText(p.message);
        message->show();
    }
    if (!problems.empty()) {
        fields_.at(problems.front().field)->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // No field is at fault, yet nothing was stored: show the editor's rows again. row_ is checked
    // against the rows as they are after the call.
    if (!saved) {
        showList(row_ >= 0 && row_ < int(editor_.rows().size()) ? editor_.rows()[std::size_t(row_)].record.sourceName
                                                                 : QString());
        return false;
    }
    // Found by name and not by row_, which is -1 for a new source; the name is also right after a
    // rename.
    showList(e.name);
    rt_.status.show(QStringLiteral("The source %1 is stored.").arg(e.name));
    emit sourcesChanged();
    return true;
}

void SourcesForm::removeSource()
{
    if (row_ < 0)
        return;
    // Read before the removal, since the row may be gone afterwards and the status message still
    // needs the name.
    const QString name = editor_.rows()[std::size_t(row_)].record.sourceName;
    const bool removed = editor_.remove(row_);
    showList(QString());
    if (!removed)
        return;
    rt_.status.show(QStringLiteral("The source %1 is removed.").arg(name));
    emit sourcesChanged();
}

} // namespace tarnwick
