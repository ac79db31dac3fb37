/*
 * Gathers the packages of each distribution file from lines sorted by package, and writes one row
 * per gathered distribution. handleLine adds a package to a waiting distribution or starts a new
 * one. waiting_ keeps them in order of last use, byFile_ finds them by hash, and written_
 * remembers those pushed out early. endInput writes the rest and only then drains the sorted rows.
 */
#include "CpanRoutine.h"

#include "LineText.h"

namespace tarnwick {

using namespace linetext;

namespace {

// A description holds at most this many characters of packages.
constexpr qsizetype maxPackages = 64 * 1024;

bool isHeaderLine(QStringView line)
{
    const Word key = nextWord(line, 0);
    return key.start == 0 && key.end > 1 && line[key.end - 1] == u':';
}

// Perl's package names: words of letters, digits and "_" joined by "::"
// (or the old "'").
bool isPackageName(QStringView word)
{
    if (word.isEmpty() || word[0].isDigit() || word[0] == u':')
        return false;
    for (QChar c : word)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'\''))
            return false;
    return true;
}

} // namespace

bool CpanRoutine::write(Distribution dist)
{
    // A view into dist.file, which stays valid below because only dist.packages is moved away.
    const QStringView file = dist.file;
    const qsizetype slash = file.lastIndexOf(u'/');
    // Sorted by package, the lines mix the authors: see addFileSorted().
    const qint32 directory = sortedDirectory(file.left(slash), u"authors/id/");
    return directory >= 0 && addFileSorted(directory, QDate(), file.mid(slash + 1), std::move(dist.packages));
}

bool CpanRoutine::handleLine(QStringView line)
{
    if (allBlank(line)) {
        headerDone_ = true;
        return true;
    }
    if (!headerDone_ && isHeaderLine(line))
        return true;
    const Word package = nextWord(line, 0);
    const Word version = nextWord(line, package.end);
    const Word file = nextWord(line, version.end);
    const QStringView path = file.in(line);
    const qsizetype slash = path.lastIndexOf(u'/');
    // Exactly three words are accepted, and the path needs text on both sides of its last slash.
    if (package.start != 0 || !isPackageName(package.in(line)) || slash <= 0 || slash == path.size() - 1 || nextWord(line, file.end).start < line.size()) {
        ++odd_;
        return true;
    }
    headerDone_ = true;
    ++shaped_;
    noteFileName(path.mid(slash + 1));
    const QStringView name = package.in(line);
    const QStringView number = version.in(line);
    const bool versioned = number != u"undef";
    // "Foo 1.0" followed by "Foo::Bar undef" becomes "Foo 1.0, Foo::Bar".
    const auto appendEntry = [&](QString &packages) {
        packages += name;
        if (versioned) {
            packages += u' ';
            packages += number;
        }
    };
    const auto appendPackage = [&](QString &packages) {
        // An entry that does not fit is left out whole, never cut; a shorter one after it may
        // still fit.
        if (packages.size() + name.size() + (versioned ? 1 + number.size() : 0) < maxPackages) {
            packages += u", ";
            appendEntry(packages);
        }
    };
    // A distribution's packages mostly come one after the other.
    if (!waiting_.empty() && waiting_.back().file == path) {
        appendPackage(waiting_.back().packages);
        return true;
    }
    const size_t hash = qHash(path);
    using Waiting = std::list<Distribution>::iterator;
    if (const Waiting *at = byFile_.find(hash, [&](Waiting dist) { return dist->file == path; })) {
        appendPackage((*at)->packages);
        // splice relinks the node without copying it, so the iterator held in byFile_ stays valid.
        waiting_.splice(waiting_.end(), waiting_, *at);
        return true;
    }
    // Written already and pushed out of memory: the row stands as written.
    if (written_.contains(hash))
        return true;
    QString entry;
    appendEntry(entry);
    waiting_.push_back({path.toString(), hash, std::move(entry)});
    byFile_.insert(hash, std::prev(waiting_.end()));
    if (waiting_.size() <= size_t(maxWaiting))
        return true;
    Distribution &oldest = waiting_.front();
    // Erased while the node still exists: the comparison needs waiting_.begin() to be this entry,
    // and after pop_front the stored iterator would dangle.
    byFile_.erase(oldest.hash, [&](Waiting dist) { return dist == waiting_.begin(); });
    written_.insert(oldest.hash);
    Distribution taken = std::move(oldest);
    waiting_.pop_front();
    return write(std::move(taken));
}

bool CpanRoutine::endInput()
{
    // Cleared first, as its iterators would dangle once the list is emptied.
    byFile_.clear();
    while (!waiting_.empty()) {
        Distribution taken = std::move(waiting_.front());
        waiting_.pop_front();
        if (!write(std::move(taken)))
            return false;
    }
    return drainSorted();
}

} // namespace tarnwick
