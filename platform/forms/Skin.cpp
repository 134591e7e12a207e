#include "platform/forms/Skin.h"

#include "platform/PlatformError.h"
#include "platform/win/PlainFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QWidget>

#include <optional>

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

const QString kSource = QStringLiteral("SkinFramework");

// A style file of ours is a few colour groups; a file far larger is none of ours, and is not read.
constexpr qint64 kMaxStyleFileBytes = qint64{1} << 20;

// The entries of one group of a style file, or nothing when the file has no such group. Lines
// starting with ";" or "#" are comments; names and values stand trimmed.
std::optional<QHash<QString, QString>> styleGroup(const QByteArray& bytes, const QString& group)
{
    std::optional<QHash<QString, QString>> entries;
    bool inGroup = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            inGroup = line.mid(1, line.size() - 2).trimmed() == group;
            if (inGroup && !entries)
                entries.emplace();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0)
            entries->insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return entries;
}

// A style built into the program is one of its resources; any other is a file that someone else
// may have put in its place.
QByteArray styleBytes(const QString& file)
{
    if (file.startsWith(u':')) {
        QFile resource(file);
        if (!resource.open(QIODevice::ReadOnly))
            throw PlatformError(errnum::FileNotFound, kSource, QStringLiteral("File not found: %1").arg(file));
        return resource.readAll();
    }
    try {
        return readPlainFile(file, kMaxStyleFileBytes);
    } catch (const PlatformError& e) {
        throw PlatformError(e.number(), kSource, e.description());
    }
}

}  // namespace

QPalette loadSkinPalette(const QString& file, const QString& colourFile, const QPalette& base)
{
    const QByteArray bytes = styleBytes(file);
    const QString group = QFileInfo(colourFile).completeBaseName();
    const auto entries = styleGroup(bytes, group);
    if (!entries)
        throw PlatformError(errnum::BadFileFormat, kSource,
                            QStringLiteral("The style file %1 has no colours %2.").arg(file, colourFile));
    QPalette palette = base;
    for (const RoleName& r : kRoles) {
        const QColor colour(entries->value(QLatin1String(r.name)));
        if (colour.isValid())
            palette.setColor(r.role, colour);
    }
    // A role's colour holds for every state; "Disabled<Role>" gives the disabled one apart.
    for (const RoleName& r : kRoles) {
        const QColor colour(entries->value(QStringLiteral("Disabled") + QLatin1String(r.name)));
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
        throw PlatformError(errnum::Fail, kSource, QStringLiteral("No skin is loaded."));
    window->setPalette(m_palette);
    window->setAutoFillBackground(true);
}

}  // namespace platform
