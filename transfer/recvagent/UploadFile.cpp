/*
 * Stores an upload under a random temporary name and renames it to its target once all is on disk.
 * create() opens the file, write() appends to it, and commit() syncs, closes and renames;
 * discard(), which the destructor also calls, removes whatever was not committed. The descriptor
 * is -1 once the file is closed, and write() and commit() then throw. removeLeftovers() deletes
 * temporary files that no living object holds, recognising them by the name form that create()
 * gives.
 */
#include "transfer/recvagent/UploadFile.h"

#include "transfer/recvagent/frmFileReciverErrors.h"
#include "transfer/recvagent/frmFileReciverTexts.h"

#include "platform/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recvagent {
namespace {

constexpr int kNameAttempts = 64;
// Blocks of 1 MiB start a write-back at every fourth block.
constexpr std::int64_t kWriteBackBytes = std::int64_t{4} * 1024 * 1024;

[[noreturn]] void fail(int error, const QString& what, const QString& path)
{
    throw platform::PlatformError(errors::PathFileAccess, QStringLiteral("RecvAgent"),
                                  what + QStringLiteral(" ") + path + QStringLiteral(": ") +
                                      QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

// The folder must end in its separator, since the names are appended as they are. The temporary
// file lies in the same folder as the target, because rename cannot move a file to another file
// system.
std::unique_ptr<UploadFile> UploadFile::create(const QString& folder, const QString& name)
{
    const QString target = folder + name;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString temp = folder + texts::PartialPrefix.toString() +
                             QString::number(QRandomGenerator::global()->generate64(), 36) +
                             texts::PartialSuffix.toString();
        // A new file only: never an existing one, never through a link.
        const int fd =
            ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<UploadFile>(new UploadFile(fd, temp, target));
        // Only a name that is already taken is worth another try; a full disk or a missing right
        // would fail again.
        if (errno != EEXIST)
            fail(errno, QStringLiteral("Cannot create the file for"), target);
    }
    fail(EEXIST, QStringLiteral("Cannot create the file for"), target);
}

UploadFile::UploadFile(int fd, QString tempPath, QString targetPath)
    : m_fd(fd), m_tempPath(std::move(tempPath)), m_targetPath(std::move(targetPath))
{
}

UploadFile::~UploadFile()
{
    discard();
}

// A failure partway leaves the file open with some of the bytes in it; discard() or the destructor
// then removes it.
void UploadFile::write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        fail(EBADF, QStringLiteral("Cannot write"), m_targetPath);
    while (size > 0) {
        // The system may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // signal before the first byte just repeats the call.
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, QStringLiteral("Cannot write"), m_targetPath);
        }
        data += n;
        size -= n;
        m_written += n;
    }
    // Writing back as it goes leaves little for the sync at the end, and the disk works while the
    // bytes still arrive.
    if (m_written - m_writeBackFrom >= kWriteBackBytes) {
        ::sync_file_range(m_fd, m_writeBackFrom, m_written - m_writeBackFrom, SYNC_FILE_RANGE_WRITE);
        // The call above only starts the writing and its result is not looked at; the fsync in
        // commit() is what makes sure.
        m_writeBackFrom = m_written;
    }
}

void UploadFile::commit()
{
    if (m_fd < 0)
        fail(EBADF, QStringLiteral("Cannot store"), m_targetPath);
    // On disk before it takes the name: a crash then leaves the old file or the whole new one.
    const int synced = ::fsync(m_fd);
    // Kept at once, because close may change errno. If both calls fail, the error of the sync is
    // the one reported.
    const int syncError = errno;
    const int closed = ::close(m_fd);
    const int closeError = synced != 0 ? syncError : errno;
    // Cleared even when close failed: the number may already belong to another file, which
    // discard() must not close.
    m_fd = -1;
    if (synced != 0 || closed != 0) {
        discard();
        fail(closeError, QStringLiteral("Cannot store"), m_targetPath);
    }
    // rename replaces a link of that name, it never writes through it.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_targetPath).constData()) != 0) {
        // Saved before discard(), whose unlink may change errno.
        const int error = errno;
        discard();
        fail(error, QStringLiteral("Cannot store"), m_targetPath);
    }
    // Set only after the rename, so that discard() deletes the temporary file on each failure
    // before it.
    m_committed = true;
    // The new name itself, too.
    const int folder =
        ::open(QFile::encodeName(QFileInfo(m_targetPath).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced raises no error: the upload has its name by now,
    // and a throw would report a stored file as failed.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

bool UploadFile::isTemporaryName(const QString& name)
{
    if (!name.startsWith(texts::PartialPrefix) || !name.endsWith(texts::PartialSuffix))
        return false;
    const QStringView middle = QStringView(name).mid(
        texts::PartialPrefix.size(), name.size() - texts::PartialPrefix.size() - texts::PartialSuffix.size());
    return !middle.isEmpty() && std::all_of(middle.begin(), middle.end(), [](QChar c) {
        // The digits of base 36 as create() writes them; a change of the base there has to be made
        // here too.
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z');
    });
}

void UploadFile::removeLeftovers(const QString& folder, const std::vector<const UploadFile*>& inUse)
{
    std::vector<std::pair<dev_t, ino_t>> kept;
    for (const UploadFile* file : inUse) {
        struct stat st {};
        // Files in use are known by device and inode, not by path, so another spelling of the
        // folder still matches. Closed uploads have no descriptor and are passed over.
        if (file->m_fd >= 0 && ::fstat(file->m_fd, &st) == 0)
            kept.emplace_back(st.st_dev, st.st_ino);
    }
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        // Only a plain file of this user's: never a link, never another's file.
        const QByteArray path = QFile::encodeName(folder + name);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        if (std::find(kept.begin(), kept.end(), std::make_pair(st.st_dev, st.st_ino)) == kept.end())
            ::unlink(path.constData());
    }
}

// May be called repeatedly: the closed descriptor and the cleared path make a second call do
// nothing. After a commit it leaves the stored file alone.
void UploadFile::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}

}  // namespace recvagent
