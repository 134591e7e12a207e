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

// True when both name the same folder, links resolved where the folders exist.
bool sameFolder(const QString& a, const QString& b);

}  // namespace recvagent
