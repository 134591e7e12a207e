#pragma once

#include <QString>

// modParseSizeAndPath: the size texts of the windows and the parts of a file path.
namespace common {

// A byte count as text: below 1024 the number and " Bytes ", from each power of 1024 on the
// value with two decimals (the locale's decimal separator) and " KB", " MB", " GB" or " TB".
QString ParseSize(double bytes);

// The format "0.00": two decimals, ASCII digits, the locale's decimal separator, no grouping.
QString FormatTwoDecimals(double value);

// A part of `path`, by the separator that stands for "\": mode 0 the extension, 1 the file
// name, 2 the folder ending in the separator, 3 the file name without any extension; any other
// mode the whole path. A part that cannot be taken is one error record and "".
QString ParsePath(const QString& path, int mode);

}  // namespace common
