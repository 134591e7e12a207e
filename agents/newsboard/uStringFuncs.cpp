#include "agents/newsboard/uStringFuncs.h"

namespace newsboard {

QString CopyLeft(const QString& text, int count)
{
    return text.left(qMax(count, 0));
}

QString TrimText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QStringList SplitPieces(const QString& text, const QString& separator)
{
    QStringList pieces = text.split(separator);
    if (pieces.size() > 1 && pieces.last().isEmpty())
        pieces.removeLast();
    return pieces;
}

}  // namespace newsboard
