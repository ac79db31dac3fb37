#include "FilesBbsRoutine.h"

#include "LineText.h"

namespace tarnwick {

using namespace linetext;

namespace {

// A description grows no longer than this, however many lines follow.
constexpr qsizetype maxDescription = 64 * 1024;

// NAME.EXT: a dot inside, none of the characters no file name holds.
bool isFileName(QStringView word)
{
    const qsizetype dot = word.indexOf(u'.');
    if (dot <= 0 || dot == word.size() - 1)
        return false;
    for (QChar c : word)
        if (QStringView(u"<>|\"*?/\\:;=").contains(c))
            return false;
    return true;
}

// MM/DD/YYYY or MM-DD-YY.
QDate readDate(QStringView word)
{
    if (word.size() != 10 && word.size() != 8)
        return {};
    const QChar sep = word[2];
    if ((sep != u'/' && sep != u'-') || word[5] != sep)
        return {};
    bool okM = false, okD = false, okY = false;
    const int month = word.mid(0, 2).toInt(&okM);
    const int day = word.mid(3, 2).toInt(&okD);
    int year = word.mid(6).toInt(&okY);
    if (!okM || !okD || !okY)
        return {};
    if (word.size() == 8)
        year += year < 50 ? 2000 : 1900;
    return QDate(year, month, day);
}

} // namespace

bool FilesBbsRoutine::flush()
{
    if (!pending_)
        return true;
    pending_ = false;
    // The one category, put with the first file.
    if (!categoryPut_) {
        QString name = context_.root.section(u'/', -1);
        if (name.isEmpty())
            name = context_.sourceName;
        if (!useCategory(name, context_.root))
            return false;
        categoryPut_ = true;
    }
    return addFile(context_.root, date_, name_, description_);
}

bool FilesBbsRoutine::handleLine(QStringView line)
{
    if (allBlank(line))
        return true;
    if (isBlank(line[0])) {
        // A continuation of the file before.
        if (!pending_) {
            ++odd_;
            return true;
        }
        const QStringView text = trimmed(line);
        if (description_.size() + text.size() < maxDescription) {
            if (!description_.isEmpty())
                description_ += u' ';
            description_ += text;
        }
        return true;
    }
    const Word name = nextWord(line, 0);
    if (!isFileName(name.in(line))) {
        ++odd_;
        return true;
    }
    if (!flush())
        return false;
    ++shaped_;
    pending_ = true;
    name_ = name.in(line).toString();
    fileNameRead_ = name_;
    const Word first = nextWord(line, name.end);
    date_ = readDate(first.in(line));
    if (date_.isValid()) {
        // The date line's time, size and "Bytes" say nothing more.
        description_.clear();
    } else {
        description_ = trimmed(line.mid(name.end)).left(maxDescription).toString();
    }
    return true;
}

} // namespace tarnwick
