#include "platform/forms/Fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace platform {

void substituteMissingFonts()
{
    // One list of the installed families: each hasFamily() would ask the font configuration
    // to resolve the name anew, a cost every program pays at start.
    const QStringList installed = QFontDatabase::families();
    const QString tahoma = QStringLiteral("Tahoma");
    if (installed.contains(tahoma, Qt::CaseInsensitive))
        return;
    QStringList candidates;
    for (const char* family : {"Noto Sans Arabic UI", "Noto Sans Arabic", "Vazirmatn", "DejaVu Sans"})
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            candidates << QLatin1String(family);
    if (!candidates.isEmpty())
        QFont::insertSubstitutions(tahoma, candidates);
}

QFont tahomaFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

bool loadPersianQtTranslation()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    auto* translator = new QTranslator(app);
    if (!translator->load(QStringLiteral("qtbase_fa"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace platform
