#pragma once

#include <QString>
#include <QStringList>

namespace recvagent {

// The part of an announced name after its last "\" or "/".
QString lastPathComponent(const QString& name);

// Why a name (already reduced to its last component) cannot be stored in `saveFolder`, or ""
// when it can: empty, "." or "..", control characters, more than 255 bytes, the temporary name
// of an upload, or one of `ownFiles` when the save folder is the program's folder.
QString nameRefusal(const QString& name, const QString& saveFolder, const QString& appFolder,
                    const QStringList& ownFiles);

// What makes a folder the same folder however it is spelt (links, further mounts): its device
// and inode where it exists, else its cleaned spelling.
QString folderIdentity(const QString& folder);

// True when both have one identity.
bool sameFolder(const QString& a, const QString& b);

}  // namespace recvagent
