/*
 * Takes a snapshot of what stat reports for a path and compares two snapshots, which tells whether
 * the file was written or replaced in between.
 */
#include "platform/ado/FileState.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform::ado {

namespace {

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

std::optional<FileState> fileStateOf(const QString& path)
{
    struct stat st {};
    // stat follows symbolic links, so a link yields the state of its target.
    if (::stat(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &st) != 0)
        return std::nullopt;
    return FileState{{st.st_dev, st.st_ino}, st.st_size, st.st_mode, st.st_mtim, st.st_ctim};
}

bool FileState::unchangedSince(const FileState& o) const
{
    return file == o.file && size == o.size && mode == o.mode && sameTime(modified, o.modified) &&
           sameTime(changed, o.changed);
}

}  // namespace platform::ado
