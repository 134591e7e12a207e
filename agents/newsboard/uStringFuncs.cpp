/*
 * Cuts strings for the news board, with fixed answers for negative counts and empty ends.
 */
#include "agents/newsboard/uStringFuncs.h"

namespace newsboard {

QString CopyLeft(const QString& text, int count)
{
    // QString::left returns the whole text for a negative count; the clamp makes it empty instead.
    return text.left(qMax(count, 0));
}

QStringList SplitPieces(const QString& text, const QString& separator)
{
    QStringList pieces = text.split(separator);
    // "a|*|" cut at "|*|" gives just "a". The size check keeps an empty text as one empty piece.
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

}  // namespace newsboard
