#include "transfer/recvagent/UploadFile.h"

#include "transfer/recvagent/frmFileReciverTexts.h"

#include "platform/PlatformError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace recvagent {
namespace {

constexpr int kNameAttempts = 64;

[[noreturn]] void fail(int error, const QString& what, const QString& path)
{
    throw platform::PlatformError(texts::kErrPathFileAccess, QStringLiteral("RecvAgent"),
                                  what + QStringLiteral(" ") + path + QStringLiteral(": ") +
                                      QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

std::unique_ptr<UploadFile> UploadFile::create(const QString& folder, const QString& name)
{
    const QString target = folder + name;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString temp = folder + QLatin1String(texts::kPartialPrefix) +
                             QString::number(QRandomGenerator::global()->generate64(), 36) +
                             QLatin1String(texts::kPartialSuffix);
        // A new file only: never an existing one, never through a link.
        const int fd = ::open(QFile::encodeName(temp).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return std::unique_ptr<UploadFile>(new UploadFile(fd, temp, target));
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

void UploadFile::write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        fail(EBADF, QStringLiteral("Cannot write"), m_targetPath);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, QStringLiteral("Cannot write"), m_targetPath);
        }
        data += n;
        size -= n;
    }
}

void UploadFile::commit()
{
    if (m_fd < 0)
        fail(EBADF, QStringLiteral("Cannot store"), m_targetPath);
    const int closed = ::close(m_fd);
    const int closeError = errno;
    m_fd = -1;
    if (closed != 0) {
        discard();
        fail(closeError, QStringLiteral("Cannot store"), m_targetPath);
    }
    // rename replaces a link of that name, it never writes through it.
    if (std::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_targetPath).constData()) != 0) {
        const int error = errno;
        discard();
        fail(error, QStringLiteral("Cannot store"), m_targetPath);
    }
    m_committed = true;
}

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
