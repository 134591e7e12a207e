#pragma once

#include <QString>

namespace platform {

// What a screen reader is given for a text a control shows: without the blanks that only place
// it on screen (a status text or a grid cell indented past an icon).
inline QString readableText(const QString& shown)
{
    return shown.trimmed();
}

}  // namespace platform
