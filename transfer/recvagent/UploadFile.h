#pragma once

#include <QString>

#include <cstdint>

#include <memory>
#include <vector>

namespace recvagent {

// The file of one upload, stored atomically: its bytes go to a new temporary file in the save
// folder, which takes the upload's name only when it is complete and on disk. Until then an
// existing file of that name is untouched; a discarded upload leaves nothing behind. Links are
// never followed.
class UploadFile {
public:
    // Throws PlatformError when the temporary file cannot be created.
    static std::unique_ptr<UploadFile> create(const QString& folder, const QString& name);
    ~UploadFile();  // discards an upload that was not committed
    UploadFile(const UploadFile&) = delete;
    UploadFile& operator=(const UploadFile&) = delete;

    // Throws PlatformError when the bytes cannot all be written.
    void write(const char* data, qsizetype size);
    // Closes the file and gives it the upload's name, replacing a file of that name. Throws
    // PlatformError; the temporary file is gone then.
    void commit();
    // Closes and deletes the temporary file; nothing else is touched.
    void discard() noexcept;

    // Removes the temporary files of uploads that a killed process left in `folder`: only plain
    // files of this user whose names are of the form this class gives them, and none of `inUse`
    // (however the folder is spelt).
    static void removeLeftovers(const QString& folder, const std::vector<const UploadFile*>& inUse);
    static bool isTemporaryName(const QString& name);

    bool committed() const { return m_committed; }
    const QString& temporaryPath() const { return m_tempPath; }
    const QString& targetPath() const { return m_targetPath; }

private:
    UploadFile(int fd, QString tempPath, QString targetPath);

    int m_fd;
    std::int64_t m_written = 0;
    std::int64_t m_writeBackFrom = 0;  // the bytes before it are on their way to the disk
    QString m_tempPath;
    QString m_targetPath;
    bool m_committed = false;
};

}  // namespace recvagent
