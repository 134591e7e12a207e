#pragma once

#include <QString>

namespace platform {

// Stands for the "\" that the programs write between folders. Texts sent to peers keep theirs.
inline constexpr QChar PathSeparator = u'/';

// Folder of the running executable, as the system reports it: no trailing separator except
// for the root folder.
QString executableFolder();

bool fileExists(const QString& path);    // a file or a folder, like the shell's test
bool folderExists(const QString& path);  // a folder only

}  // namespace platform
