#include "HeadingRoutines.h"

#include "IndexParser.h"

#include "catalogue/CatalogueWriter.h"

#include <QDate>
#include <QStringMatcher>

#include <vector>

namespace tarnwick {

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isWhiteOnly(QStringView text)
{
    for (QChar c : text)
        if (!isBlank(c))
            return false;
    return !text.isEmpty();
}

QStringView trimLeading(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.mid(i);
}

QStringView trimBoth(QStringView text)
{
    text = trimLeading(text);
    qsizetype n = text.size();
    while (n > 0 && isBlank(text[n - 1]))
        --n;
    return text.left(n);
}

// The text from 0-based index `from` on, whole however long it is (a real
// listing's paths and descriptions are never cut); empty when `from` lies
// beyond the end.
QStringView partFrom(QStringView text, qsizetype from)
{
    if (from >= text.size())
        return {};
    return text.mid(from);
}

// A pattern whose ".." stand for any run of characters, split once for the
// lines of a whole file.
class Wildcard {
public:
    explicit Wildcard(const QString &pattern) : Wildcard(pattern.split(QStringLiteral(".."))) {}
    explicit Wildcard(const char *pattern) : Wildcard(QString::fromLatin1(pattern)) {}
    // The literal pieces between the wildcards, as split from a pattern.
    explicit Wildcard(const QStringList &pieces) : first_(pieces.front()), last_(pieces.back())
    {
        for (qsizetype i = 1; i + 1 < pieces.size(); ++i)
            if (!pieces[i].isEmpty())
                middle_.emplace_back(pieces[i]);
        exact_ = pieces.size() == 1;
    }

    // True when the text can be split so that the pieces appear in order, the
    // first at the very start and the last at the very end, with any runs
    // between. With one kind of wildcard the leftmost place for each middle
    // piece is always a safe choice.
    bool matches(QStringView text) const
    {
        if (exact_)
            return text == first_;
        if (!text.startsWith(first_))
            return false;
        qsizetype pos = first_.size();
        for (const QStringMatcher &piece : middle_) {
            const qsizetype at = piece.indexIn(text, pos);
            if (at < 0)
                return false;
            pos = at + piece.pattern().size();
        }
        return text.size() - pos >= last_.size() && text.endsWith(last_);
    }

private:
    QString first_;
    QString last_;
    std::vector<QStringMatcher> middle_;
    bool exact_ = false;
};

int twoDigits(QStringView text, qsizetype at)
{
    const QChar a = text[at], b = text[at + 1];
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    return (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
}

// MM/DD/YY, blanks around it allowed; anything else is the blank date.
// Two-digit years below 50 are 20YY, the others 19YY: the listings are from
// the 1990s, and this keeps 00 to 49 usable for newer files.
QDate readDate(QStringView text)
{
    text = trimBoth(text);
    if (text.size() != 8 || text[2] != u'/' || text[5] != u'/')
        return {};
    const int month = twoDigits(text, 0);
    const int day = twoDigits(text, 3);
    const int year = twoDigits(text, 6);
    if (month < 0 || day < 0 || year < 0)
        return {};
    const QDate date(year < 50 ? 2000 + year : 1900 + year, month, day);
    return date.isValid() ? date : QDate();
}

} // namespace

QString aTrim(const QString &text)
{
    return trimBoth(text).toString();
}

bool wildcardMatch(const QString &text, const QString &pattern)
{
    return Wildcard(pattern).matches(text);
}

struct HeadingRoutines::State {
    State(CatalogueWriter &target, QString source, QString routineNumber, QString host)
        : writer(target), sourceName(std::move(source)),
          IMPORTROUTINE(std::move(routineNumber)), archiveHost(std::move(host)),
          // "..", a blank, the host name, "..": built from pieces, so that dots
          // in the host name stay dots.
          hostPattern(QStringList{QString(), QLatin1Char(' ') + archiveHost, QString()})
    {
    }

    CatalogueWriter &writer;
    const QString sourceName;
    const QString IMPORTROUTINE;
    const QString archiveHost;

    const Wildcard archiveLastUpdated{"..Archive Last Updated:.."};
    const Wildcard headingLine{"**.."};
    const Wildcard filesFilesInTilde{".. files Files in ..~.."};
    const Wildcard inTilde{".. in ..~.."};
    const Wildcard inSlash{".. in ../.."};
    const Wildcard at{".. at .."};
    const Wildcard hostPattern;
    const Wildcard tilde{"..~.."};
    const Wildcard slash{"../.."};

    QString HEADINGSTRING;
    bool HEADINGFOUND = false;
    bool SPACEFOUND = false;
    QString ACTIVEPATHNAME = QLatin1String("");
    QString DescriptionDisplay;
    QString FileNameRead;
    QString refused; // why the last line was refused; empty after a table failure
    FileRecord file; // reused line after line

    bool import1(QStringView line) { return importLine(line, false); }
    bool import2(QStringView line) { return importLine(line, true); }
    // Routines 3 to 6 read every line and add nothing.
    bool import3to6(QStringView) { return true; }
    bool importLine(QStringView line, bool routine2);
    bool finishHeading();
    void importHeading1(CategoryRecord &record) const { importHeading(record, false); }
    void importHeading2(CategoryRecord &record) const { importHeading(record, true); }
    void importHeading(CategoryRecord &record, bool routine2) const;
};

// Import_1; with `routine2` the changes of Import_2.
bool HeadingRoutines::State::importLine(QStringView L, bool routine2)
{
    if (L.isEmpty() || isWhiteOnly(L)) {
        if (routine2)
            SPACEFOUND = true;
        return true;
    }
    if (archiveLastUpdated.matches(L)) {
        if (routine2)
            SPACEFOUND = false;
        return true;
    }
    if (headingLine.matches(L)) {
        if (routine2 && SPACEFOUND) {
            HEADINGSTRING.clear();
            SPACEFOUND = false;
        }
        HEADINGFOUND = true;
        if (L.size() > 2) {
            const QStringView text = trimBoth(partFrom(L, 2));
            if (HEADINGSTRING.size() + 1 + text.size() > IndexParser::maxHeadingChars) {
                refused = QStringLiteral("its heading group is longer than %1 characters, the most a heading may hold")
                              .arg(IndexParser::maxHeadingChars);
                return false;
            }
            HEADINGSTRING += QLatin1Char(' ');
            HEADINGSTRING += text;
        }
        return true;
    }

    if (routine2)
        SPACEFOUND = false;
    if (HEADINGFOUND && !finishHeading())
        return false;

    const QStringView DATA = L.left(13);
    QStringView HOSTFILENAME;
    QStringView rest;
    if (const qsizetype tab = DATA.indexOf(u'\t'); tab >= 0) {
        HOSTFILENAME = L.left(tab);
        rest = partFrom(L, tab + 1);
    } else if (const qsizetype blank = DATA.indexOf(u' '); blank >= 0) {
        HOSTFILENAME = L.left(blank);
        rest = partFrom(L, blank);
    } else {
        HOSTFILENAME = L.left(12);
        rest = partFrom(L, 12);
    }
    FileNameRead = HOSTFILENAME.toString();

    // INPUTBUFFER becomes the trimmed rest.
    const QStringView R = trimBoth(rest);
    QDate HOSTDATE;
    if (R.size() >= 6) {
        // YYMMDD becomes MM/DD/YY.
        const QChar mdy[8] = {R[2], R[3], u'/', R[4], R[5], u'/', R[0], R[1]};
        HOSTDATE = readDate(QStringView(mdy, 8));
    } else {
        HOSTDATE = readDate(DATA);
    }

    file.sourceName = sourceName;
    file.pathName = ACTIVEPATHNAME;
    file.date = HOSTDATE;
    file.fileName = FileNameRead;
    // HOSTDESCRIPTION; only stored when the file is added.
    file.description = R.size() > 6 ? trimLeading(partFrom(R, 6)).toString() : QString();
    return writer.addFile(file);
}

bool HeadingRoutines::State::finishHeading()
{
    CategoryRecord record;
    record.sourceName = sourceName;
    if (IMPORTROUTINE == u"1")
        importHeading1(record);
    else if (IMPORTROUTINE == u"2")
        importHeading2(record);
    // ImportHeading_3 to ImportHeading_6 set nothing; their line routines
    // never get here.
    HEADINGSTRING.clear();
    HEADINGFOUND = false;
    DescriptionDisplay = record.categoryName;
    ACTIVEPATHNAME = record.pathName;
    // A category the source already has is replaced: the newest heading's
    // path and modification text win, one record per source and name remains.
    return writer.putCategory(record);
}

// ImportHeading_1; with `routine2` the one more separator of ImportHeading_2.
void HeadingRoutines::State::importHeading(CategoryRecord &record, bool routine2) const
{
    const QStringView H = HEADINGSTRING;

    // Position p + 9, counting from 1 with p = 0 when absent, is index p + 8.
    const qsizetype p = H.indexOf(u"Index of") + 1;
    const QStringView T = p + 8 < H.size() ? H.mid(p + 8) : QStringView();

    QString MATCHEDSTRING;
    if (routine2 && filesFilesInTilde.matches(T))
        MATCHEDSTRING = QStringLiteral(" Files in");
    else if (inTilde.matches(T) || inSlash.matches(T))
        MATCHEDSTRING = QStringLiteral(" in");
    else if (at.matches(T))
        MATCHEDSTRING = QStringLiteral(" at ");
    else if (!archiveHost.isEmpty() && hostPattern.matches(T))
        MATCHEDSTRING = QLatin1Char(' ') + archiveHost;
    else
        MATCHEDSTRING = QStringLiteral(" in");
    const qsizetype q = T.indexOf(MATCHEDSTRING) + 1;
    record.categoryName = q > 0 ? T.left(q).toString() : QStringLiteral("Unknown Category");

    QStringView path;
    if (tilde.matches(H))
        path = partFrom(H, H.indexOf(u'~') + 1);
    else if (slash.matches(H))
        path = partFrom(H, H.indexOf(u'/'));
    else
        path = u"/ftp/pub/win3/?";
    if (const qsizetype blank = path.indexOf(u' '); blank >= 1)
        path = path.left(blank);
    record.pathName = path.toString();

    // Position r + 14 is index r + 13.
    const qsizetype r = H.indexOf(u"Last Updated: ") + 1;
    const QStringView modified = r + 13 < H.size() ? H.mid(r + 13, 30) : QStringView();
    record.dateTimeModified = trimLeading(modified).toString();
}

HeadingRoutines::HeadingRoutines(CatalogueWriter &writer, const ListingContext &context,
                                 QString routine)
    : d(std::make_unique<State>(writer, context.sourceName, std::move(routine), context.archiveHost))
{
}

HeadingRoutines::~HeadingRoutines() = default;

bool HeadingRoutines::handleLine(QStringView line)
{
    d->refused.clear();
    const QString &routine = d->IMPORTROUTINE;
    bool done = true;
    if (routine == u"1")
        done = d->import1(line);
    else if (routine == u"2")
        done = d->import2(line);
    else
        done = d->import3to6(line);
    refused_ = d->refused;
    categoryShown_ = d->DescriptionDisplay;
    fileNameRead_ = d->FileNameRead;
    return done;
}

QString HeadingRoutines::headingString() const { return d->HEADINGSTRING; }
bool HeadingRoutines::headingFound() const { return d->HEADINGFOUND; }
bool HeadingRoutines::spaceFound() const { return d->SPACEFOUND; }
QString HeadingRoutines::activePathName() const { return d->ACTIVEPATHNAME; }

} // namespace tarnwick
