#pragma once

#include <QString>

#include <sys/types.h>

#include <ctime>
#include <optional>

namespace platform::ado {

// The file an open handle reads: the device and inode of its descriptor.
struct OpenedFile {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const OpenedFile&) const = default;
};

// The file a path names, with what changes when anything writes to it: the change time moves
// on with every write, also one that puts the size and the modification time back.
struct FileState {
    OpenedFile file;
    off_t size = 0;
    mode_t mode = 0;
    timespec modified{};
    timespec changed{};

    bool unchangedSince(const FileState& o) const;
};

// The file the path names now; none when it names none or cannot be looked at.
std::optional<FileState> fileStateOf(const QString& path);

}  // namespace platform::ado
