#include "platform/ado/ConnectionPool.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <chrono>
#include <mutex>
#include <vector>

namespace platform::ado {

namespace {

using Clock = std::chrono::steady_clock;

// As long as the provider keeps a released session; a few files per program at most.
constexpr auto kIdleLifetime = std::chrono::seconds(60);
constexpr std::size_t kMaxIdle = 4;

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileIdentity& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && mode == o.mode &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
               changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct IdleConnection {
    sqlite3* db;
    QByteArray id;
    FileIdentity file;
    Clock::time_point since;
};

bool identify(const QString& path, FileIdentity& out)
{
    struct stat st{};
    if (::stat(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(), &st) != 0)
        return false;
    out = {st.st_dev, st.st_ino, st.st_size, st.st_mode, st.st_mtim, st.st_ctim};
    return true;
}

class Pool {
public:
    sqlite3* take(const QByteArray& id, const FileIdentity& file)
    {
        std::vector<sqlite3*> stale;
        sqlite3* found = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            expire(stale);
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
                if (it->id != id)
                    continue;
                if (it->file == file)
                    found = it->db;
                else
                    stale.push_back(it->db);  // another file now answers to this path
                m_idle.erase(it);
                break;
            }
        }
        closeEach(stale);
        return found;
    }

    void give(sqlite3* db, const QByteArray& id, const FileIdentity& file)
    {
        std::vector<sqlite3*> stale;
        {
            const std::lock_guard lock(m_mutex);
            expire(stale);
            if (m_idle.size() >= kMaxIdle) {
                stale.push_back(m_idle.front().db);  // the longest idle goes first
                m_idle.erase(m_idle.begin());
            }
            m_idle.push_back({db, id, file, Clock::now()});
        }
        closeEach(stale);
    }

    int count()
    {
        const std::lock_guard lock(m_mutex);
        return static_cast<int>(m_idle.size());
    }

    void closeAll()
    {
        std::vector<sqlite3*> all;
        {
            const std::lock_guard lock(m_mutex);
            for (const IdleConnection& c : m_idle)
                all.push_back(c.db);
            m_idle.clear();
        }
        closeEach(all);
    }

private:
    void expire(std::vector<sqlite3*>& stale)
    {
        const Clock::time_point now = Clock::now();
        while (!m_idle.empty() && now - m_idle.front().since > kIdleLifetime) {
            stale.push_back(m_idle.front().db);
            m_idle.erase(m_idle.begin());
        }
    }

    static void closeEach(const std::vector<sqlite3*>& handles)
    {
        for (sqlite3* db : handles)
            sqlite3_close_v2(db);
    }

    std::mutex m_mutex;
    std::vector<IdleConnection> m_idle;  // oldest first
};

// Never destroyed: at exit the cipher's library may already be torn down, and an idle handle
// holds neither a transaction nor a lock, so the system closing its file loses nothing.
Pool& pool()
{
    static Pool* const instance = new Pool;
    return *instance;
}

}  // namespace

QByteArray connectionPoolId(const QString& path, const QByteArray& password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(password);
    return QFile::encodeName(QFileInfo(path).absoluteFilePath()) + '\0' + hash.result();
}

sqlite3* takePooledConnection(const QByteArray& id, const QString& path)
{
    FileIdentity file;
    if (!identify(path, file))
        return nullptr;
    return pool().take(id, file);
}

void givePooledConnection(sqlite3* db, const QByteArray& id, const QString& path, bool onlyRead)
{
    if (!db)
        return;
    FileIdentity file;
    const bool keep = onlyRead && sqlite3_get_autocommit(db) != 0 && sqlite3_next_stmt(db, nullptr) == nullptr &&
                      sqlite3_total_changes(db) == 0 && identify(path, file);
    if (!keep) {
        sqlite3_close_v2(db);
        return;
    }
    pool().give(db, id, file);
}

int idleConnectionCount() { return pool().count(); }

void closeIdleConnections() { pool().closeAll(); }

}  // namespace platform::ado
