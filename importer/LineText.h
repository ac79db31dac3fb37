#pragma once

#include <QString>
#include <QStringView>

// Small text helpers of the line routines.
namespace tarnwick::linetext {

inline bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

inline bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

inline bool allBlank(QStringView text)
{
    for (QChar c : text)
        if (!isBlank(c))
            return false;
    return true;
}

inline QStringView trimmed(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

inline bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!isDigit(c))
            return false;
    return true;
}

// The number a short run of digits (allDigits()) writes.
inline int digitsValue(QStringView digits)
{
    int value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// A run of non-blank characters and where it lies in its line.
struct Word {
    qsizetype start = 0;
    qsizetype end = 0;
    QStringView in(QStringView line) const { return line.mid(start, end - start); }
};

// The next word at or after `from`; an empty one at the end of the line.
inline Word nextWord(QStringView line, qsizetype from)
{
    while (from < line.size() && isBlank(line[from]))
        ++from;
    qsizetype to = from;
    while (to < line.size() && !isBlank(line[to]))
        ++to;
    return {from, to};
}

} // namespace tarnwick::linetext
