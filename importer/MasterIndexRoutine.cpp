/*
 * Turns the index into file rows, one line at a time. handleLine gathers a directory, then an
 * entry with its metadata and description; endEntry closes that entry once a heading, a dashed
 * line or the end of the input follows. Names with a dot go straight to write, while the others
 * wait in undotted_ until endInput, when every directory heading is known. A false from
 * useCategory or addFile is passed straight up.
 */
#include "MasterIndexRoutine.h"

#include "LineText.h"

namespace tarnwick {

using namespace linetext;

namespace {

// Counted in UTF-16 units, not bytes.
constexpr qsizetype maxDescription = 64 * 1024;

bool isSeparator(QStringView line)
{
    // Only blanks may stand beside the dashes: "--- a" has three dashes but five characters, so it
    // is text.
    return line.size() >= 3 && line.startsWith(u"---") && line.count(u'-') == trimmed(line).size();
}

// "tuid: xyz111", "unbox-link: false".
bool isMetadata(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return false;
    for (QChar c : line.left(colon))
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_'))
            return false;
    return colon + 1 == line.size() || isBlank(line[colon + 1]);
}

} // namespace

void appendPlainFromMarkdown(QString &out, QStringView text)
{
    // Plain runs between the marks are appended whole.
    qsizetype run = 0;
    const auto flush = [&](qsizetype to) {
        out += text.mid(run, to - run);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // In "[a [b](c)" the first bracket encloses another, so it stays as text and the inner
        // link is read on its own turn.
        if (c == u'[') {
            // [text](address) reads as its text.
            const qsizetype close = text.indexOf(u"](", i);
            const qsizetype end = close < 0 ? -1 : text.indexOf(u')', close);
            if (close > i && end > close && !text.mid(i + 1, close - i - 1).contains(u'[')) {
                flush(i);
                appendPlainFromMarkdown(out, text.mid(i + 1, close - i - 1));
                i = end;
                run = end + 1;
            }
        } else if (c == u'<') {
            // <http://...> and </if-archive/...> read as the address.
            const qsizetype end = text.indexOf(u'>', i);
            if (end > i + 1 && !text.mid(i + 1, end - i - 1).contains(u' ')) {
                flush(i);
                out += text.mid(i + 1, end - i - 1);
                i = end;
                run = end + 1;
            }
        } else if (c == u'*' || c == u'`' || (c == u'_' && (i == 0 || !text[i - 1].isLetterOrNumber()
                                                           || i + 1 == text.size() || !text[i + 1].isLetterOrNumber()))) {
            // An underscore inside a word stays, so "file_name" is kept whole while "_word_" loses
            // both marks.
            flush(i);
            run = i + 1;
        }
    }
    flush(text.size());
}

QString plainFromMarkdown(QStringView text)
{
    QString out;
    out.reserve(text.size());
    appendPlainFromMarkdown(out, text);
    return out;
}

bool MasterIndexRoutine::write(const Entry &entry)
{
    QString dir = entry.dir;
    QStringView name = entry.name;
    // "old/x.zip" in "if-archive/games" is written as "x.zip" in "if-archive/games/old".
    if (const qsizetype slash = name.lastIndexOf(u'/'); slash > 0) {
        dir += u'/' + name.left(slash).toString();
        name = name.mid(slash + 1);
    }
    // The entries of a directory come together: its path is made once, and
    // its files share the one string.
    if (dir != pathDir_) {
        const QString path = hostPath(dir);
        if (!useCategory(dir, path))
            return false;
        pathDir_ = dir;
        path_ = path;
    } else {
        // A "# dir:" line may have changed categoryShown_ since the last file was written.
        categoryShown_ = pathDir_;
    }
    return addFile(path_, QDate(), name, entry.description);
}

bool MasterIndexRoutine::endEntry()
{
    if (!inEntry_)
        return true;
    inEntry_ = false;
    // A file listed as "old/x.zip" under "games" is remembered as "games/old/x.zip", so "x.zip"
    // under a later "# games/old:" is not written twice.
    const qsizetype slash = entry_.name.lastIndexOf(u'/');
    if (slash >= 0 || !deeperNames_.isEmpty()) {
        const QString full = entry_.dir + u'/' + entry_.name;
        // Named already from a directory above it.
        if (deeperNames_.contains(full))
            return true;
        if (slash >= 0)
            deeperNames_.insert(full);
    }
    // Without a slash the index is -1, and mid(0) tests the whole name.
    if (!QStringView(entry_.name).mid(slash + 1).contains(u'.')) {
        undotted_.append(std::move(entry_));
        return true;
    }
    return write(entry_);
}

bool MasterIndexRoutine::endInput()
{
    // The last entry has no heading after it to close it, and it may itself belong in undotted_.
    if (!endEntry())
        return false;
    for (const Entry &entry : std::as_const(undotted_))
        if (!dirs_.contains(entry.dir + u'/' + entry.name) && !write(entry))
            return false;
    undotted_.clear();
    return true;
}

bool MasterIndexRoutine::handleLine(QStringView line)
{
    // Most lines are a description's or blank: one look at the first
    // character sends them past the heading and separator tests.
    const QChar first = line.isEmpty() ? QChar() : line[0];
    if (first == u'#' && line.startsWith(u"## ")) {
        // Must come before entry_ is overwritten below.
        if (!endEntry())
            return false;
        if (dir_.isEmpty()) {
            ++odd_;
            return true;
        }
        ++shaped_;
        inEntry_ = true;
        inMetadata_ = true;
        entry_ = {dir_, trimmed(line.mid(3)).toString(), QString()};
        noteFileName(entry_.name);
        return true;
    }
    if (first == u'#' && line.startsWith(u"# ") && line.endsWith(u':')) {
        if (!endEntry())
            return false;
        ++shaped_;
        // Trailing slashes go so that dirs_ matches the "dir/name" form that endInput looks up.
        dir_ = trimmed(line.mid(2).chopped(1)).toString();
        while (dir_.endsWith(u'/'))
            dir_.chop(1);
        dirs_.insert(dir_);
        categoryShown_ = dir_;
        return true;
    }
    if (first == u'-' && isSeparator(line))
        return endEntry();
    if (!inEntry_)
        return true; // a directory's own paragraphs
    if (allBlank(line)) {
        inMetadata_ = false;
        return true;
    }
    // An indented line here continues a metadata value. After the first blank or ordinary line,
    // "Note: text" counts as description.
    if (inMetadata_ && (isMetadata(line) || isBlank(line[0])))
        return true;
    inMetadata_ = false;
    QString &description = entry_.description;
    QStringView text = trimmed(line);
    if (text.startsWith(u"> "))
        text = text.mid(2);
    // A line that would not fit is left out whole; the strict comparison leaves room for the
    // joining space.
    if (description.size() + text.size() < maxDescription) {
        if (!description.isEmpty())
            description += u' ';
        appendPlainFromMarkdown(description, text);
    }
    return true;
}

} // namespace tarnwick
