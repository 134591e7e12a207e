/*
 * Reduces an announced name to its last component, says why it cannot be stored, and compares
 * folders by identity instead of spelling. nameRefusal() expects the already reduced name and does
 * not look for separators itself.
 */
#include "transfer/recvagent/UploadName.h"

#include "transfer/recvagent/frmFileReciverTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace recvagent {
namespace {

constexpr qsizetype kMaxNameBytes = 255;

}  // namespace

QString folderIdentity(const QString& folder)
{
    struct stat st {};
    // stat follows links, so a link and the folder it leads to have one identity.
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0)
        return QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino);
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QString lastPathComponent(const QString& name)
{
    // Without a separator the cut is -1 and the whole name stays; a name that ends in one gives
    // "", which nameRefusal() turns down.
    const qsizetype cut = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    return name.mid(cut + 1);
}

bool sameFolder(const QString& a, const QString& b)
{
    return folderIdentity(a) == folderIdentity(b);
}

QString nameRefusal(const QString& name, const QString& saveFolder, const QString& appFolder,
                    const QStringList& ownFiles)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("no name");
    for (const QChar ch : name) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return QStringLiteral("control character");
    }
    // Counted in encoded bytes, not characters: in UTF-8, 128 letters of two bytes each are too
    // long.
    if (QFile::encodeName(name).size() > kMaxNameBytes)
        return QStringLiteral("longer than 255 bytes");
    if (name.startsWith(texts::PartialPrefix.toString()))
        return QStringLiteral("the name of an unfinished upload");
    if (ownFiles.contains(name) && sameFolder(saveFolder, appFolder))
        return QStringLiteral("a file of the program");
    return {};
}

}  // namespace recvagent
