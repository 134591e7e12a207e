#include "platform/forms/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace platform {

void substituteMissingFonts()
{
    const QString tahoma = QStringLiteral("Tahoma");
    if (QFontDatabase::hasFamily(tahoma))
        return;
    QStringList candidates;
    for (const char* family : {"Noto Sans Arabic UI", "Noto Sans Arabic", "Vazirmatn", "DejaVu Sans"})
        if (QFontDatabase::hasFamily(QLatin1String(family)))
            candidates << QLatin1String(family);
    if (!candidates.isEmpty())
        QFont::insertSubstitutions(tahoma, candidates);
}

}  // namespace platform
