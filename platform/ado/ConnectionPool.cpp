#include "platform/ado/ConnectionPool.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <vector>

namespace platform::ado {

namespace {

using Clock = std::chrono::steady_clock;

// As long as the provider keeps a released session; a few files per program at most.
constexpr auto kIdleLifetime = std::chrono::seconds(60);
constexpr std::size_t kMaxIdle = 4;
// How often the timer looks for handles whose time is up, while any is kept.
constexpr auto kSweepInterval = std::chrono::milliseconds(1000);

// The library compares the inode of the handle's own descriptor with the one its path names
// now: true when the file was renamed, replaced or deleted since the handle opened it.
bool hasMoved(sqlite3* db)
{
    int moved = 1;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return true;
    return moved != 0;
}

// The path names the file the handle has open, and nothing else.
bool pathStillNames(sqlite3* db, const OpenedFile& file, const FileState& now)
{
    return now.file == file && !hasMoved(db);
}

struct IdleConnection {
    sqlite3* db;
    QByteArray id;
    FileState atOpen;  // the close found the file so too
    Clock::time_point since;
};

class Pool {
public:
    sqlite3* take(const QByteArray& id, const FileState& now)
    {
        std::vector<sqlite3*> stale;
        sqlite3* found = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            expire(stale);
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
                if (it->id != id)
                    continue;
                // Another file at the path, or the same file written since: open anew.
                if (now.unchangedSince(it->atOpen) && pathStillNames(it->db, it->atOpen.file, now))
                    found = it->db;
                else
                    stale.push_back(it->db);
                m_idle.erase(it);
                break;
            }
        }
        closeEach(stale);
        return found;
    }

    void give(sqlite3* db, const QByteArray& id, const FileState& atOpen)
    {
        std::vector<sqlite3*> stale;
        {
            const std::lock_guard lock(m_mutex);
            expire(stale);
            if (m_idle.size() >= kMaxIdle) {
                stale.push_back(m_idle.front().db);  // the longest idle goes first
                m_idle.erase(m_idle.begin());
            }
            m_idle.push_back({db, id, atOpen, now()});
        }
        closeEach(stale);
        startSweeping();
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

    void setClock(PoolClock clock)
    {
        const std::lock_guard lock(m_mutex);
        m_clock = std::move(clock);
    }

private:
    Clock::time_point now() const { return m_clock ? m_clock() : Clock::now(); }

    void expire(std::vector<sqlite3*>& stale)
    {
        const Clock::time_point t = now();
        while (!m_idle.empty() && t - m_idle.front().since >= kIdleLifetime) {
            stale.push_back(m_idle.front().db);
            m_idle.erase(m_idle.begin());
        }
    }

    void sweep()
    {
        std::vector<sqlite3*> stale;
        bool empty = false;
        {
            const std::lock_guard lock(m_mutex);
            expire(stale);
            empty = m_idle.empty();
        }
        closeEach(stale);
        if (empty && m_timer)
            m_timer->stop();
    }

    // The timer lives on the application's thread, where the handles are used; a program
    // without an event loop still expires its handles at the next open or close.
    void startSweeping()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread())
            return;
        if (!m_timer) {
            m_timer = new QTimer(app);  // goes with the application
            m_timer->setInterval(kSweepInterval);
            QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { sweep(); });
        }
        if (!m_timer->isActive())
            m_timer->start();
    }

    static void closeEach(const std::vector<sqlite3*>& handles)
    {
        for (sqlite3* db : handles)
            sqlite3_close_v2(db);
    }

    std::mutex m_mutex;
    std::vector<IdleConnection> m_idle;  // oldest first
    PoolClock m_clock;
    QPointer<QTimer> m_timer;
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

PooledHandle openPooled(const QByteArray& id, const QString& path, const std::function<sqlite3*()>& open)
{
    const std::optional<FileState> before = fileStateOf(path);
    if (before) {
        if (sqlite3* kept = pool().take(id, *before))
            return {kept, before};
    }
    sqlite3* db = open();
    // The descriptor was opened between the two readings of the path: when both name one file
    // and the library finds its descriptor on that file, that is the file the handle reads. The
    // state kept is the earlier one, so a write during the open also keeps the handle out.
    const std::optional<FileState> after = fileStateOf(path);
    if (before && after && before->file == after->file && pathStillNames(db, after->file, *after))
        return {db, before};
    return {db, std::nullopt};
}

void givePooledConnection(sqlite3* db, const QByteArray& id, const QString& path,
                          const std::optional<FileState>& atOpen, bool onlySelected)
{
    if (!db)
        return;
    std::optional<FileState> now;
    const bool keep = onlySelected && atOpen && sqlite3_get_autocommit(db) != 0 &&
                      sqlite3_next_stmt(db, nullptr) == nullptr && sqlite3_total_changes(db) == 0 &&
                      (now = fileStateOf(path)) && now->unchangedSince(*atOpen) &&
                      pathStillNames(db, atOpen->file, *now);
    if (!keep) {
        sqlite3_close_v2(db);
        return;
    }
    pool().give(db, id, *atOpen);
}

int idleConnectionCount()
{
    return pool().count();
}

void closeIdleConnections()
{
    pool().closeAll();
}

void setConnectionPoolClock(PoolClock clock)
{
    pool().setClock(std::move(clock));
}

}  // namespace platform::ado
