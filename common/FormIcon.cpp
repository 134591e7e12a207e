#include "common/FormIcon.h"

#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/forms/Icon.h"
#include "platform/forms/Resources.h"

#include <QByteArray>
#include <QIcon>
#include <QtEndian>

#include <cstdint>

namespace common {
namespace {

// Entry 0 of the ICO directory: its image size and its image offset.
constexpr qsizetype kEntry0Size = 14;
constexpr qsizetype kEntry0Offset = 18;

[[noreturn]] void outOfRange(const QString& description)
{
    throw platform::PlatformError(platform::errnum::SubscriptOutOfRange, QStringLiteral("mFormIcon32bit"), description);
}

}  // namespace

void getMeICON(QWidget* window, const QString& resId, const QString& resType)
{
    Trap trap(QStringLiteral("getMeICON"), QStringLiteral("Module | mFormIcon32bit"));

    // Each step needs what the one before produced, so the first failure is the only record.
    QByteArray resource;
    if (!trap.step([&] { resource = platform::loadResource(resType, resId); }))
        return;

    std::uint32_t imageSize = 0;
    std::uint32_t imageOffset = 0;
    if (!trap.step([&] {
            if (resource.size() < kEntry0Offset + 4)
                outOfRange(QStringLiteral("Subscript out of range"));
            const auto* bytes = reinterpret_cast<const uchar*>(resource.constData());
            imageSize = qFromLittleEndian<quint32>(bytes + kEntry0Size);
            imageOffset = qFromLittleEndian<quint32>(bytes + kEntry0Offset);
        }))
        return;

    // The offset and size come from the file: refuse an image that does not lie inside it.
    QByteArray image;
    if (!trap.step([&] {
            if (std::uint64_t(imageOffset) + imageSize > std::uint64_t(resource.size()))
                outOfRange(QStringLiteral("The icon image lies outside the resource."));
            image = resource.mid(qsizetype(imageOffset), qsizetype(imageSize));
        }))
        return;

    // Bytes that make no icon are no error: the window keeps the icon it has.
    const QIcon icon = platform::iconFromImage(image);
    if (icon.isNull())
        return;
    trap.step([&] { platform::setWindowIcons(window, icon); });
}

}  // namespace common
