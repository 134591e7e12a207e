/*
 * Finds a skin by its style name, loads it and puts it on a window. loadSkinStyle has to come
 * before applySkin, which hands the window over only when the framework reports a loaded skin.
 */
#include "common/SkinStyle.h"

#include "common/Trap.h"
#include "platform/forms/Skin.h"
#include "platform/win/Paths.h"

namespace common {

const SkinStyle* findSkinStyle(const QString& name)
{
    for (const SkinStyle& style : kSkinStyles) {
        if (name == QLatin1String(style.name))
            return &style;
    }
    return nullptr;
}

QString skinPath(const QString& folder, const char* relative)
{
    QString tail = QString::fromLatin1(relative);
    tail.replace(u'\\', platform::PathSeparator);
    return folder + tail;
}

const SkinStyle* loadSkinStyle(platform::SkinFramework& skin, const QString& folder, const QString& name, Trap& trap)
{
    for (const char* module : kUnskinnedModules)
        skin.excludeModule(QLatin1String(module));
    const SkinStyle* style = findSkinStyle(name);
    if (style)
        trap.step([&] { skin.loadSkin(skinPath(folder, style->skinFile), QLatin1String(style->colourFile)); });
    // Not null even after a failed load: it says the name is known, not that a skin is loaded.
    return style;
}

void applySkin(platform::SkinFramework& skin, QWidget* window, Trap& trap)
{
    if (skin.loaded())
        trap.step([&] { skin.applyWindow(window); });
    // The or leaves the other options as they are: 2 becomes 3.
    skin.setApplyOptions(skin.applyOptions() | 1);
}

}  // namespace common
