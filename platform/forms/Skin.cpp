#include "platform/forms/Skin.h"

#include "platform/PlatformError.h"

#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace platform {
namespace {

struct RoleName {
    const char* name;
    QPalette::ColorRole role;
};

constexpr RoleName kRoles[] = {
    {"Window", QPalette::Window},       {"WindowText", QPalette::WindowText},
    {"Base", QPalette::Base},           {"Text", QPalette::Text},
    {"Button", QPalette::Button},       {"ButtonText", QPalette::ButtonText},
    {"Highlight", QPalette::Highlight}, {"HighlightedText", QPalette::HighlightedText},
};

}  // namespace

QPalette loadSkinPalette(const QString& file, const QString& colourFile, const QPalette& base)
{
    if (!QFileInfo(file).isFile())
        throw PlatformError(errnum::FileNotFound, QStringLiteral("SkinFramework"),
                            QStringLiteral("File not found: %1").arg(file));
    QSettings ini(file, QSettings::IniFormat);
    const QString group = QFileInfo(colourFile).completeBaseName();
    if (ini.status() != QSettings::NoError || !ini.childGroups().contains(group))
        throw PlatformError(errnum::BadFileFormat, QStringLiteral("SkinFramework"),
                            QStringLiteral("The style file %1 has no colours %2.").arg(file, colourFile));
    ini.beginGroup(group);
    QPalette palette = base;
    for (const RoleName& r : kRoles) {
        const QColor colour(ini.value(QLatin1String(r.name)).toString());
        if (colour.isValid())
            palette.setColor(r.role, colour);
    }
    // A role's colour holds for every state; "Disabled<Role>" gives the disabled one apart.
    for (const RoleName& r : kRoles) {
        const QColor colour(ini.value(QStringLiteral("Disabled") + QLatin1String(r.name)).toString());
        if (colour.isValid())
            palette.setColor(QPalette::Disabled, r.role, colour);
    }
    return palette;
}

void SkinFramework::loadSkin(const QString& skinFile, const QString& colourFile)
{
    m_palette = loadSkinPalette(skinFile, colourFile, QPalette());
    m_loaded = true;
}

void SkinFramework::applyWindow(QWidget* window)
{
    if (!m_loaded)
        throw PlatformError(errnum::Fail, QStringLiteral("SkinFramework"), QStringLiteral("No skin is loaded."));
    window->setPalette(m_palette);
    window->setAutoFillBackground(true);
}

}  // namespace platform
