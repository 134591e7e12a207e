// The icon of a news item, drawn over the blanks that open its title cell.
#include "agents/newsboard/frmMain.h"

#include "agents/newsboard/StringGrid.h"
#include "agents/newsboard/frmMainLayout.h"
#include "agents/newsboard/uStringFuncs.h"

#include "common/Trim.h"

#include <QPainter>

namespace newsboard {

std::optional<int> IconToDraw(const QString& iconIndex)
{
    // The trimmed copy serves just the tests for blank and -1. The number is read from the
    // original text, so that trailing blanks still count: " 7" gives 7, but "7 " gives none.
    const QString trimmed = common::trimControl(iconIndex);
    if (trimmed.isEmpty() || trimmed == u"-1")
        return std::nullopt;
    // Leading blanks are read past; anything after the digits spoils the number.
    qsizetype start = 0;
    while (start < iconIndex.size() && iconIndex.at(start).unicode() <= 32)
        ++start;
    const QStringView digits = QStringView(iconIndex).mid(start);
    for (qsizetype i = 0; i < digits.size(); ++i)
        if (!digits.at(i).isDigit() && !(i == 0 && (digits.at(i) == u'-' || digits.at(i) == u'+')))
            return std::nullopt;
    bool ok = false;
    const int index = digits.toInt(&ok);
    // A lone sign or a number too large for int clears ok. With 41 names, 0 to 40 pass; "-5" is
    // read as a number and refused here.
    if (!ok || index < 0 || index >= static_cast<int>(layout::IconNames.size()))
        return std::nullopt;
    return index;
}

void frmMain::GWDrawCell(QPainter& painter, int ACol, int ARow, const QRect& rect)
{
    if (ACol != layout::ColTitle || ARow == 0)
        return;
    // The index comes from a hidden column of the same row, so the title's own text plays no part.
    const std::optional<int> index = IconToDraw(GW->cell(layout::ColIconIndex, ARow));
    if (!index || *index >= cIcons.size() || cIcons.at(*index).isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // In a cell at x 100 that is 320 wide, the icon starts at 100 + 320 - 18 = 402 and ends 2
    // pixels before the right edge.
    painter.drawPixmap(QRect(rect.x() + rect.width() - layout::IconFromRight, rect.y() + layout::IconFromTop,
                             layout::IconSize, layout::IconSize),
                       cIcons.at(*index));
}

}  // namespace newsboard
