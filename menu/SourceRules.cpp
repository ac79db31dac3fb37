/*
 * Checks the text typed for a source and turns an accepted entry into a record. sourceProblems
 * runs the rules field by field and returns at most one message a field; an empty result is what
 * sourceRecordOf needs before it converts. The helpers return a message, or an empty string when
 * they find no problem. No state is kept, so the caller supplies the other sources and says
 * whether a rename would strand rows.
 */
#include "SourceRules.h"

#include "catalogue/Schema.h"
#include "importer/ImportLock.h"
#include "importer/LineRoutines.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace tarnwick {

namespace {

// The width of "Source Name" in CTGRY.DB and FILES.DB.
constexpr int nameWidth = 15;
constexpr int largestInterleave = 32767;

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// A table file of the catalogue, or one of its side files, under that name.
QString catalogueFileNamed(const QString &name)
{
    // Matches the start of the name and ignores case, so side files are caught too: for a table
    // file FILES.DB, both files.db and FILES.DB.old match.
    for (Table t : {Table::Source, Table::Category, Table::Files, Table::SourceExtra}) {
        const QString file = tableFileName(t);
        if (name.startsWith(file, Qt::CaseInsensitive))
            return file;
    }
    return {};
}

QString importNameProblem(const QString &name)
{
    // Tested first because splitting an empty name gives one empty part, which the next test would
    // report as a way out of the folder.
    if (name.isEmpty())
        return QStringLiteral("Name the index file the import reads in :cica:.");
    // A folder inside :cica: is fine (the delivered "aminet/INDEX"); a way out of it is not.
    const QStringList parts = name.split(QLatin1Char('/'));
    // split keeps empty parts, so "a//b" and "a/" are refused along with "../x", while
    // "aminet/INDEX" gives two plain parts and passes.
    const bool leaves = name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || std::any_of(parts.begin(), parts.end(),
                       [](const QString &part) { return part.isEmpty() || part == u"." || part == u".."; });
    if (leaves)
        return QStringLiteral("The index file's name is a file name in :cica:, or in a folder inside it.");
    if (name == ImportLock::fileName() || name == ImportLock::holderFileName())
        return QStringLiteral("\"%1\" is the name of the import's lock file.").arg(name);
    if (const QString file = catalogueFileNamed(name); !file.isEmpty())
        return QStringLiteral("\"%1\" is a name of the catalogue's own table file %2.").arg(name, file);
    return {};
}

QString interleaveProblem(const QString &text)
{
    bool ok = false;
    // toInt clears ok for blank text, for "2.5" and for a number too big for an int; "250" passes,
    // while "0" and "32768" fail on the range.
    const int lines = text.trimmed().toInt(&ok);
    if (!ok || lines < 1 || lines > largestInterleave)
        return QStringLiteral("Lines per step is a whole number from 1 to %1.").arg(largestInterleave);
    return {};
}

} // namespace

QString sourceFieldCaption(SourceField field)
{
    switch (field) {
    case SourceField::Name:
        return QStringLiteral("Source Name");
    case SourceField::Description:
        return QStringLiteral("Source Description");
    case SourceField::InternetAddress:
        return QStringLiteral("InterNet Address");
    case SourceField::ImportName:
        return QStringLiteral("Import Name");
    case SourceField::Routine:
        return QStringLiteral("Import Routine #");
    case SourceField::Interleave:
        return QStringLiteral("Import Interleave");
    case SourceField::ListingAddress:
        break;
    }
    return QStringLiteral("Listing Address");
}

QString listingAddressProblem(const QString &address)
{
    if (address.isEmpty())
        return {};
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || address.contains(QLatin1Char(' '))
        || (scheme != u"http" && scheme != u"https" && scheme != u"ftp"))
        return QStringLiteral("Tarnwick fetches a listing from an http://, https:// or ftp:// address.");
    if (url.host().isEmpty())
        return QStringLiteral("The address names no host.");
    // The colon test catches a user name followed by a colon and an empty password; a user name
    // alone passes.
    if (!url.password().isEmpty() || url.userInfo().contains(QLatin1Char(':')))
        return QStringLiteral("The address holds a password: Tarnwick reads an FTP password from ~/.netrc only.");
    return {};
}

// Problems come in the order of the window's fields, and SourcesForm::save puts the focus on the
// first. `others` must not hold the source being edited, or its unchanged name and description
// would count as taken.
std::vector<FieldProblem> sourceProblems(const SourceEntry &e, const std::vector<SourceRecord> &others,
                                         bool renamingWithRows)
{
    std::vector<FieldProblem> problems;
    const auto add = [&](SourceField field, const QString &message) {
        if (!message.isEmpty())
            problems.push_back({field, message});
    };
    // `field` is a pointer to a member of SourceRecord, so one loop serves names and descriptions.
    // The comparison is exact, case included.
    const auto used = [&](auto field, const QString &value) {
        for (const SourceRecord &r : others)
            if (r.*field == value)
                return true;
        return false;
    };

    // The first rule that fails gives the message. A name of 15 characters passes the width test
    // and one of 16 does not; the rename test is reached by a name that is otherwise good.
    if (e.name.isEmpty())
        add(SourceField::Name, QStringLiteral("Give the source a name."));
    else if (hasLineBreak(e.name))
        add(SourceField::Name, QStringLiteral("A name cannot hold a line break."));
    else if (e.name.size() > nameWidth)
        add(SourceField::Name, QStringLiteral("A source name has at most %1 characters; this one has %2.")
                                   .arg(nameWidth)
                                   .arg(e.name.size()));
    else if (used(&SourceRecord::sourceName, e.name))
        add(SourceField::Name, QStringLiteral("Another source is named \"%1\".").arg(e.name));
    else if (renamingWithRows)
        add(SourceField::Name, QStringLiteral("The source has categories and files under its old name: Clean it "
                                              "before renaming it."));

    if (e.description.isEmpty())
        add(SourceField::Description, QStringLiteral("Give the source a description: the menu shows it."));
    else if (hasLineBreak(e.description))
        add(SourceField::Description, QStringLiteral("A description cannot hold a line break."));
    else if (used(&SourceRecord::sourceDescription, e.description))
        add(SourceField::Description, QStringLiteral("Another source has this description; the menu tells "
                                                     "sources apart by it."));

    if (hasLineBreak(e.internetAddress))
        add(SourceField::InternetAddress, QStringLiteral("An address cannot hold a line break."));
    add(SourceField::ImportName, importNameProblem(e.importName));
    if (!isKnownLineRoutine(e.routine))
        add(SourceField::Routine, QStringLiteral("The import routine is 1 to 6, or one of ls-lR, aminet, "
                                                 "master-index, cpan and files.bbs."));
    add(SourceField::Interleave, interleaveProblem(e.interleave));
    add(SourceField::ListingAddress, listingAddressProblem(e.listingAddress));
    return problems;
}

SourceRecord sourceRecordOf(const SourceEntry &e, SourceRecord base)
{
    base.sourceName = e.name;
    base.sourceDescription = e.description;
    base.internetAddress = e.internetAddress;
    base.importName = e.importName;
    base.importRoutine = e.routine;
    // toInt gives 0 for text that is no number, so the entry must have passed sourceProblems. The
    // listing address is not copied here; a caller that stores it takes it from the entry.
    base.importInterleave = e.interleave.trimmed().toInt();
    return base;
}

} // namespace tarnwick
