#pragma once

#include <QString>
#include <QStringList>

namespace newsboard {

// The first count characters of text; the whole text when it is shorter.
QString CopyLeft(const QString& text, int count);

// Splits at each separator. The text before each separator is a piece, also when empty; the
// text after the last one only when it is not empty. A text without the separator is one piece.
QStringList SplitPieces(const QString& text, const QString& separator);

}  // namespace newsboard
