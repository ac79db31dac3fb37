/*
 * Splits each line into name, directory, size and age, and hands the name, the directory and the
 * remaining text on to be sorted; a line of another shape is counted as odd and skipped without
 * ending the import.
 */
#include "AminetRoutine.h"

#include "LineText.h"

namespace tarnwick {

using namespace linetext;

namespace {

// "671K", "1.2M", "27M", a plain byte count.
bool isSize(QStringView word)
{
    if (word.isEmpty())
        return false;
    // One unit letter is dropped, so "1.2M" becomes "1.2", with digits on both sides of the dot.
    if (word.back() == u'K' || word.back() == u'M' || word.back() == u'G' || word.back() == u'B')
        word.chop(1);
    const qsizetype dot = word.indexOf(u'.');
    return dot < 0 ? allDigits(word) : allDigits(word.left(dot)) && allDigits(word.mid(dot + 1));
}

bool isDirectory(QStringView word)
{
    return word.size() > 2 && word.indexOf(u'/') > 0 && !word.endsWith(u'/');
}

} // namespace

bool AminetRoutine::handleLine(QStringView line)
{
    if (allBlank(line) || line.startsWith(u'|'))
        return true;
    const Word name = nextWord(line, 0);
    const Word dir = nextWord(line, name.end);
    const Word size = nextWord(line, dir.end);
    const Word age = nextWord(line, size.end);
    const QStringView ageText = age.in(line);
    // The name must start in the first column, and an age of 999 passes where 1000 makes the line
    // odd.
    if (name.start != 0 || !isDirectory(dir.in(line)) || !isSize(size.in(line)) || !allDigits(ageText)
        || ageText.size() > 3) {
        ++odd_;
        return true;
    }
    ++shaped_;
    const qint32 directory = sortedDirectory(dir.in(line));
    if (directory < 0)
        return false;
    return addFileSorted(directory, QDate(), name.in(line), trimmed(line.mid(age.end)).toString());
}

} // namespace tarnwick
