#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A named pipe made in a file's place. Whoever opens it and waits there (a reader for a writer, or
// a writer for a reader) is let go after `releaseAfter`, so that code that blocks on it fails its
// test instead of hanging it: released() tells that the time ran out.
class NamedPipe {
public:
    explicit NamedPipe(const QString& path, std::chrono::milliseconds releaseAfter = std::chrono::seconds(10))
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_watch = std::thread([this, releaseAfter] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, releaseAfter, [this] { return m_stop; }))
                release();
        });
    }
    ~NamedPipe()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        m_watch.join();
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    bool made() const { return m_made; }
    bool released() const { return m_released; }

private:
    // Opens both ends once without waiting, which ends any open that waits for the other end.
    void release()
    {
        const int reader = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const int writer = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        m_released = reader >= 0 || writer >= 0;
        if (writer >= 0)
            ::close(writer);
        if (reader >= 0)
            ::close(reader);
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    std::thread m_watch;
};

}  // namespace testsupport
