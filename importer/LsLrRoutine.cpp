#include "LsLrRoutine.h"

#include "LineText.h"

#include <QFile>

#include <optional>

namespace tarnwick {

using namespace linetext;

namespace {

// A per-directory description file larger than this is not one.
constexpr qint64 maxDescriptionFile = 8 * 1024 * 1024;

bool isModeChar(QChar c)
{
    return c == u'-' || c == u'r' || c == u'w' || c == u'x' || c == u's' || c == u'S' || c == u't'
        || c == u'T' || c == u'l' || c == u'L';
}

// Ten characters of mode bits, perhaps with '+' (ACL), '@' (extended
// attributes) or '.' (SELinux context) after them, then a blank.
qsizetype modeLength(QStringView line)
{
    if (line.size() < 11 || !QStringView(u"-dlcbpsDn").contains(line[0]))
        return 0;
    for (int i = 1; i < 10; ++i)
        if (!isModeChar(line[i]))
            return 0;
    qsizetype end = 10;
    if (line[end] == u'+' || line[end] == u'@' || line[end] == u'.')
        ++end;
    return end < line.size() && isBlank(line[end]) ? end : 0;
}

int monthOf(QStringView word)
{
    // Most words tried are a size or a group: no month starts with a digit.
    if (word.size() != 3 || !word[0].isLetter())
        return 0;
    char lower[3];
    for (int i = 0; i < 3; ++i) {
        const char16_t c = word[i].unicode();
        if (c >= u'A' && c <= u'Z')
            lower[i] = char(c - u'A' + 'a');
        else if (c >= u'a' && c <= u'z')
            lower[i] = char(c);
        else
            return 0;
    }
    static const char names[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    for (int m = 0; m < 12; ++m)
        if (names[3 * m] == lower[0] && names[3 * m + 1] == lower[1] && names[3 * m + 2] == lower[2])
            return m + 1;
    return 0;
}

// "HH:MM" (or "H:MM").
bool isTime(QStringView word)
{
    const qsizetype colon = word.indexOf(u':');
    return (colon == 1 || colon == 2) && word.size() == colon + 3 && allDigits(word.left(colon))
        && allDigits(word.mid(colon + 1));
}

// The latest date of that month and day not after `limit`: the listing's
// time and a day more, for a listing whose times are the host's local ones.
QDate yearInferred(int month, int day, const QDate &limit)
{
    if (!limit.isValid())
        return {};
    for (int year = limit.year(); year >= limit.year() - 8; --year)
        if (const QDate date(year, month, day); date.isValid() && date <= limit)
            return date;
    return {};
}

struct Entry {
    QChar type;
    QDate date;
    QStringView name;
};

// Mode, link count, owner, group (some listings have none), size (a
// device's "major, minor"), month, day, year or time, name.
std::optional<Entry> readEntry(QStringView line, const QDate &limit)
{
    const qsizetype mode = modeLength(line);
    if (mode == 0)
        return std::nullopt;
    Word words[9];
    qsizetype at = mode;
    int count = 0;
    for (; count < 9; ++count) {
        words[count] = nextWord(line, at);
        if (words[count].start == words[count].end)
            break;
        at = words[count].end;
    }
    // words[0] is the link count; the month comes after two to four words.
    for (int m = 3; m + 2 < count; ++m) {
        const int month = monthOf(words[m].in(line));
        const QStringView day = words[m + 1].in(line);
        const QStringView when = words[m + 2].in(line);
        if (month == 0 || !allDigits(day) || day.size() > 2 || !allDigits(words[m - 1].in(line)))
            continue;
        QDate date;
        if (when.size() == 4 && allDigits(when))
            date = QDate(digitsValue(when), month, digitsValue(day));
        else if (isTime(when))
            date = yearInferred(month, digitsValue(day), limit);
        else
            continue;
        // One blank between the date and the name; the name may hold blanks.
        const qsizetype nameAt = words[m + 2].end + 1;
        if (nameAt >= line.size() || (!date.isValid() && when.size() == 4))
            return std::nullopt;
        return Entry{line[0], date, line.mid(nameAt)};
    }
    return std::nullopt;
}

bool isDirectoryHeader(QStringView line)
{
    return line.size() > 1 && line.endsWith(u':') && !isBlank(line[0]);
}

} // namespace

QHash<QString, QString> readIndexDescriptions(QStringView text)
{
    QHash<QString, QString> table;
    QString current; // the entry continuation lines add to
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype to = text.indexOf(u'\n', from);
        if (to < 0)
            to = text.size();
        QStringView line = text.mid(from, to - from);
        from = to + 1;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (allBlank(line)) {
            current.clear();
            continue;
        }
        if (isBlank(line[0])) {
            if (!current.isEmpty()) {
                QString &description = table[current];
                if (!description.isEmpty())
                    description += u' ';
                description += trimmed(line);
            }
            continue;
        }
        // "name  - description"
        const Word name = nextWord(line, 0);
        const QStringView rest = trimmed(line.mid(name.end));
        if (rest.startsWith(u'-') && (rest.size() == 1 || isBlank(rest[1]))) {
            current = name.in(line).toString();
            table.insert(current, trimmed(rest.mid(1)).toString());
        } else {
            current.clear();
        }
    }
    return table;
}

void LsLrRoutine::startBlock(QStringView dir)
{
    dir_ = dir.toString();
    blockUsed_ = false;
    descriptions_.clear();
}

void LsLrRoutine::readDescriptions()
{
    if (context_.listingFolder.isEmpty())
        return;
    QStringView dir = dir_;
    while (dir.startsWith(u"./") || dir.startsWith(u'/'))
        dir = dir.mid(dir.startsWith(u'/') ? 1 : 2);
    if (dir == u".")
        dir = {};
    // Only folders below the listing's: a listing names no file elsewhere.
    for (QStringView part : dir.split(u'/'))
        if (part == u"..")
            return;
    const QString folder = context_.listingFolder + (dir.isEmpty() ? QString() : u'/' + dir.toString());
    for (const char *name : {"00Index", "00index.txt", "Index"}) {
        QFile file(folder + u'/' + QLatin1StringView(name));
        if (file.size() > maxDescriptionFile || !file.open(QIODevice::ReadOnly))
            continue;
        descriptions_ = readIndexDescriptions(QString::fromUtf8(file.readAll()));
        return;
    }
}

bool LsLrRoutine::handleLine(QStringView line)
{
    if (allBlank(line))
        return true;
    if (!limitKnown_) {
        // The listing's time is set before its first line comes.
        if (context_.listingTime.isValid())
            timeLimit_ = context_.listingTime.date().addDays(1);
        limitKnown_ = true;
    }
    const std::optional<Entry> entry = readEntry(line, timeLimit_);
    if (!entry) {
        if (isDirectoryHeader(line))
            startBlock(line.chopped(1));
        else if (line.startsWith(QLatin1StringView("total ")) && allDigits(trimmed(line.mid(6))))
            ;
        else
            ++odd_;
        return true;
    }
    ++shaped_;
    if (entry->type != u'-')
        return true;
    if (!blockUsed_) {
        path_ = hostPath(dir_);
        QStringView name = dir_;
        while (name.startsWith(u"./"))
            name = name.mid(2);
        if (name.isEmpty() || name == u".")
            name = u"/";
        if (!useCategory(name.toString(), path_))
            return false;
        readDescriptions();
        blockUsed_ = true;
    }
    if (descriptions_.isEmpty())
        return addFile(path_, entry->date, entry->name, QString());
    return addFile(path_, entry->date, entry->name, descriptions_.value(entry->name.toString()));
}

} // namespace tarnwick
