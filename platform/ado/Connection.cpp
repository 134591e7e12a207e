#include "platform/ado/Connection.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/ConnectionImpl.h"
#include "platform/ado/ConnectionPool.h"
#include "platform/ado/DerivedKey.h"
#include "platform/ado/JetSql.h"
#include "platform/ado/RecordsetImpl.h"
#include "platform/ado/Statement.h"

#include <QFile>
#include <QFileInfo>

namespace platform::ado {

namespace {

// Long enough to ride out another program's short write, short enough that a file held
// locked fails the call instead of hanging the window.
constexpr int kBusyTimeoutMs = 1000;

struct DatabaseTarget {
    QString path;
    QByteArray key;  // UTF-8, as the sqlcipher tool's PRAGMA key gives it
};

DatabaseTarget targetOf(const QString& connectionString)
{
    const ConnectionAttributes attributes = ConnectionAttributes::parse(connectionString);
    const QString provider = attributes.value(QStringLiteral("Provider"));
    if (provider.compare(QLatin1String("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) != 0)
        raise(adoerr::ProviderNotFound, connectionSource(),
              QStringLiteral("Provider cannot be found. It may not be properly installed."));
    return {attributes.value(QStringLiteral("Data Source")),
            attributes.value(QStringLiteral("Jet OLEDB:DataBase Password")).toUtf8()};
}

[[noreturn]] void raiseFileNotFound(const QString& path)
{
    raise(errnum::Fail, engineSource(), QStringLiteral("Could not find file '%1'.").arg(path));
}

[[noreturn]] void raiseNotADatabase()
{
    raise(errnum::BadPassword, engineSource(), QStringLiteral("Not a valid password."));
}

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

// Opens an existing file, keys it before anything reads it, and proves the key by reading
// the schema: a wrong key and a file that is no database fail alike.
DatabaseHandle openWithKey(const QString& path, const QByteArray& key)
{
    // An absolute path never reads as a "file:" URI.
    const QByteArray fileName = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    sqlite3* raw = nullptr;
    // A connection is only ever used by the thread that holds it: no mutex of its own.
    const int rc = sqlite3_open_v2(fileName.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DatabaseHandle db(raw);
    if (rc != SQLITE_OK)
        raise(errnum::Fail, engineSource(),
              QStringLiteral("Cannot open the file '%1'. It is locked by another process, or you need permission "
                             "to read it.")
                  .arg(path));
    if (!key.isEmpty() && sqlite3_key(db.get(), key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        raiseNotADatabase();
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    const Statement check = prepareStatement(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
    runStatement(db.get(), check.get());
    return db;
}

// The same, with the derived key when one is known, so that only the first open of a file
// pays for the key derivation. The passphrase decides whenever the derived key fails.
DatabaseHandle openKeyed(const QString& path, const QByteArray& passphrase)
{
    if (passphrase.isEmpty())
        return openWithKey(path, passphrase);  // a file without encryption
    if (const std::optional<QByteArray> derived = derivedKeyFor(path, passphrase)) {
        try {
            return openWithKey(path, *derived);
        } catch (const PlatformError& e) {
            if (e.number() != errnum::BadPassword)
                throw;
        }
        DatabaseHandle db = openWithKey(path, passphrase);  // throws for a wrong password
        derivedKeyMismatch();                               // the library derives keys otherwise than we do
        return db;
    }
    return openWithKey(path, passphrase);
}

}  // namespace

void ConnectionImpl::beginWrite()
{
    onlySelected = false;
    if (transactionLost())
        raise(errnum::Fail, engineSource(),
              QStringLiteral("The database ended the transaction after an earlier failure; nothing more is written "
                             "until it is rolled back."));
}

void ConnectionImpl::playBackJournal()
{
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master LIMIT 1", -1, &read, nullptr) == SQLITE_OK)
        sqlite3_step(read);
    sqlite3_finalize(read);
}

void ConnectionImpl::close()
{
    while (!recordsets.empty())
        recordsets.back()->close();  // unregisters itself
    givePooledConnection(db, poolId, path, file, onlySelected);
    db = nullptr;
    file.reset();
    transactionBegun = false;
    onlySelected = true;
}

void ConnectionImpl::noteStatement(sqlite3_stmt* statement)
{
    if (!isPlainSelect(statement))
        onlySelected = false;
}

Connection::Connection() : m_impl(std::make_shared<ConnectionImpl>()) {}

Connection::~Connection()
{
    if (m_impl->db)
        m_impl->close();
}

void Connection::Open(const QString& connectionString, const QString& userId, const QString& password, int options)
{
    Q_UNUSED(userId);
    Q_UNUSED(password);
    Q_UNUSED(options);
    if (m_impl->db)
        raise(adoerr::ObjectOpen, connectionSource(),
              QStringLiteral("Operation is not allowed when the object is open."));
    if (!connectionString.isEmpty())
        ConnectionString = connectionString;
    const DatabaseTarget target = targetOf(ConnectionString);
    const QFileInfo file(target.path);
    if (target.path.isEmpty() || !file.isFile())
        raiseFileNotFound(target.path);
    if (file.size() == 0)
        raiseNotADatabase();  // SQLite would take an empty file for a new database
    QByteArray poolId = connectionPoolId(target.path, target.key);
    const PooledHandle handle =
        openPooled(poolId, target.path, [&] { return openKeyed(target.path, target.key).release(); });
    m_impl->db = handle.db;
    m_impl->file = handle.file;
    m_impl->path = target.path;
    m_impl->poolId = std::move(poolId);
}

int Connection::State() const
{
    return m_impl->db ? adStateOpen : adStateClosed;
}

void Connection::Close()
{
    if (!m_impl->db)
        raiseClosed(connectionSource());
    m_impl->close();
}

void Connection::Execute(const QString& commandText)
{
    if (m_impl->db)
        m_impl->beginWrite();
    executeOpen(translateJetSql(commandText));
}

void Connection::BeginTrans()
{
    executeOpen(QStringLiteral("BEGIN"));
    m_impl->transactionBegun = true;
}

void Connection::CommitTrans()
{
    // Nothing is left to commit: the rows written in it are gone. RollbackTrans ends it.
    if (m_impl->transactionLost())
        raise(errnum::Fail, engineSource(),
              QStringLiteral("The database ended the transaction after an earlier failure; nothing was committed."));
    executeOpen(QStringLiteral("COMMIT"));
    m_impl->transactionBegun = false;
}

void Connection::RollbackTrans()
{
    if (m_impl->transactionLost()) {
        m_impl->transactionBegun = false;  // the database has rolled it back already
        m_impl->playBackJournal();
        return;
    }
    executeOpen(QStringLiteral("ROLLBACK"));
    m_impl->transactionBegun = false;
}

bool Connection::TransactionLost() const
{
    return m_impl->transactionLost();
}

std::optional<FileState> Connection::fileNow() const
{
    if (!m_impl->db)
        return std::nullopt;
    return fileStateOf(m_impl->path);
}

void Connection::executeOpen(const QString& sql)
{
    if (!m_impl->db)
        raiseClosed(connectionSource());
    m_impl->onlySelected = false;
    const Statement statement = prepareStatement(m_impl->db, sql);
    runStatement(m_impl->db, statement.get());
}

bool useDatabasesFromOneThreadOnly()
{
    // Only possible before the library is first used; afterwards both calls fail and change nothing.
    return sqlite3_config(SQLITE_CONFIG_SINGLETHREAD) == SQLITE_OK &&
           sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}

void CreateDatabase(const QString& connectionString)
{
    const DatabaseTarget target = targetOf(connectionString);
    if (target.path.isEmpty())
        raiseFileNotFound(target.path);
    // NewOnly creates the file or fails, so an existing database is never keyed over.
    QFile file(target.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (file.exists())
            raise(errnum::Fail, engineSource(), QStringLiteral("Database already exists."));
        raise(errnum::Fail, engineSource(), QStringLiteral("Could not create the file '%1'.").arg(target.path));
    }
    file.close();
    try {
        // The file has no salt yet, so the library derives this key itself. An empty file would
        // open with any key: writing the first page makes it keyed.
        const DatabaseHandle db = openWithKey(target.path, target.key);
        for (const char* sql : {"CREATE TABLE rovu_new_database(x)", "DROP TABLE rovu_new_database"}) {
            const Statement statement = prepareStatement(db.get(), QString::fromLatin1(sql));
            runStatement(db.get(), statement.get());
        }
    } catch (...) {
        QFile::remove(target.path);
        throw;
    }
}

}  // namespace platform::ado
