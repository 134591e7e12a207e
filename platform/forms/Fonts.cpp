#include "platform/forms/Fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>

namespace platform {

void substituteMissingFonts()
{
    // Once per process: a face already resolved keeps what it resolved to, so a later change
    // would split the windows between two faces.
    static bool done = false;
    // The font database needs the GUI application object.
    if (done || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    done = true;
    // One list of the installed families: each hasFamily() would ask the font configuration
    // to resolve the name anew, a cost every program pays at start.
    const QStringList installed = QFontDatabase::families();
    const QString tahoma = QStringLiteral("Tahoma");
    if (installed.contains(tahoma, Qt::CaseInsensitive))
        return;
    // Each character takes the first of these that has it. The UI cut of Noto Sans Arabic keeps
    // Tahoma's line spacing (18 px at 13 px); the book cut needs 28 px, which would cut the
    // designed rows and text boxes short. It has no Latin letters: those come from Noto Sans,
    // of Tahoma's width, rather than the wider DejaVu Sans that would overrun the designed labels.
    QStringList candidates;
    for (const char* family : {"Noto Sans Arabic UI", "Noto Sans", "Noto Sans Arabic", "Vazirmatn", "DejaVu Sans"})
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            candidates << QLatin1String(family);
    if (!candidates.isEmpty())
        QFont::insertSubstitutions(tahoma, candidates);
}

QFont tahomaFont(int pixelSize, bool bold)
{
    substituteMissingFonts();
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
