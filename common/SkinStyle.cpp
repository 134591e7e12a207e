#include "common/SkinStyle.h"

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

}  // namespace common
