#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// A named pipe made in a file's place. Whoever opens it and waits there (a reader for a writer, or
// a writer for a reader) is let go after `releaseAfter`, and again and again after that, so that
// code that blocks on it fails its test instead of hanging it: released() tells that the time ran out.
class NamedPipe {
public:
    explicit NamedPipe(const QString& path, std::chrono::milliseconds releaseAfter = std::chrono::seconds(10))
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        // A writer let go into a pipe that nobody reads any more fails its write, not the test.
        ::signal(SIGPIPE, SIG_IGN);
        m_watch = std::thread([this, releaseAfter] {
            std::unique_lock lock(m_mutex);
            // Code that opens the pipe again after a release is let go again, until the test ends.
            for (auto wait = releaseAfter; !m_done.wait_for(lock, wait, [this] { return m_stop; });
                 wait = std::chrono::milliseconds(100))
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
        if (reader >= 0 || writer >= 0)
            m_released = true;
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
