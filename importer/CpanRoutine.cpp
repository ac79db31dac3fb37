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

bool CpanRoutine::write(const Distribution &dist)
{
    const qsizetype slash = dist.file.lastIndexOf(u'/');
    const QString dir = dist.file.left(slash);
    // One path string for all of an author's files: the sorted runs and the
    // writer compare the paths file by file, and one string compares at once.
    auto path = paths_.constFind(dir);
    if (path == paths_.constEnd()) {
        const QString hostDir = hostPath(QStringLiteral("authors/id/") + dir);
        if (!useCategory(dir, hostDir))
            return false;
        path = paths_.insert(dir, hostDir);
    } else {
        categoryShown_ = dir;
    }
    // Sorted by package, the lines mix the authors: see addFileSorted().
    return addFileSorted(*path, QDate(), QStringView(dist.file).mid(slash + 1), dist.packages);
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
    if (package.start != 0 || !isPackageName(package.in(line)) || slash <= 0 || slash == path.size() - 1 || nextWord(line, file.end).start < line.size()) {
        ++odd_;
        return true;
    }
    headerDone_ = true;
    ++shaped_;
    fileNameRead_ = path.mid(slash + 1).toString();
    const QString key = path.toString();
    const QStringView name = package.in(line);
    const QStringView number = version.in(line);
    const bool versioned = number != u"undef";
    const auto appendEntry = [&](QString &packages) {
        packages += name;
        if (versioned) {
            packages += u' ';
            packages += number;
        }
    };
    if (const auto at = byFile_.constFind(key); at != byFile_.constEnd()) {
        QString &packages = (*at)->packages;
        if (packages.size() + name.size() + (versioned ? 1 + number.size() : 0) < maxPackages) {
            packages += u", ";
            appendEntry(packages);
        }
        waiting_.splice(waiting_.end(), waiting_, *at);
        return true;
    }
    // Written already and pushed out of memory: the row stands as written.
    if (written_.contains(qHash(key)))
        return true;
    QString entry;
    appendEntry(entry);
    waiting_.push_back({key, std::move(entry)});
    byFile_.insert(key, std::prev(waiting_.end()));
    if (waiting_.size() <= size_t(maxWaiting))
        return true;
    const Distribution oldest = std::move(waiting_.front());
    byFile_.remove(oldest.file);
    waiting_.pop_front();
    written_.insert(qHash(oldest.file));
    return write(oldest);
}

bool CpanRoutine::endInput()
{
    while (!waiting_.empty()) {
        if (!write(waiting_.front()))
            return false;
        byFile_.remove(waiting_.front().file);
        waiting_.pop_front();
    }
    return drainSorted();
}

} // namespace tarnwick
