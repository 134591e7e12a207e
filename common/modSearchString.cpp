/*
 * Finds the text between two markers. Case is ignored by searching upper-cased copies, and the
 * answer is cut from the original at the positions found.
 */
#include "common/modSearchString.h"

#include "common/Trap.h"

namespace common {
namespace {

// One character at a time, so that positions in the copy are positions in the original text.
QString upperKeepingLength(const QString& text)
{
    QString upper = text;
    // QString::toUpper can lengthen a text ("ß" becomes "SS"), which would shift the positions.
    for (QChar& ch : upper)
        ch = ch.toUpper();
    return upper;
}

}  // namespace

QString InStrBetween(const QString& text, const QString& startMarker, const QString& endMarker, std::int32_t start,
                     std::int32_t compare)
{
    Trap trap(QStringLiteral("InStrBetween"), QStringLiteral("Module | modSearchString"));
    QString result;
    trap.step([&] {
        if (text.isEmpty() || startMarker.isEmpty() || endMarker.isEmpty() || start < 1)
            return;
        const bool exact = compare == 0;
        const QString haystack = exact ? text : upperKeepingLength(text);
        const QString open = exact ? startMarker : upperKeepingLength(startMarker);
        const QString close = exact ? endMarker : upperKeepingLength(endMarker);

        // In "a[b]c" with start 1, "[" is found at 1, from is 2, "]" is at 3 and the result is
        // "b".
        const qsizetype at = haystack.indexOf(open, qsizetype(start) - 1);
        if (at < 0)
            return;
        const qsizetype from = at + open.size();
        const qsizetype to = haystack.indexOf(close, from);
        // Covers both a missing end marker (-1) and an empty gap.
        if (to <= from)
            return;
        result = text.mid(from, to - from);
    });
    return result;
}

}  // namespace common
