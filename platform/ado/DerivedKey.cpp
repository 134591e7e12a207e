#include "platform/ado/DerivedKey.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/evp.h>

#include <atomic>

namespace platform::ado {

namespace {

// The key derivation of SQLCipher 3: PBKDF2-HMAC-SHA1 over the file's 16-byte salt.
constexpr int kSaltSize = 16;
constexpr int kKdfIterations = 64000;
constexpr int kKeySize = 32;
// A few files per program; the bound only keeps a long run from growing the cache.
constexpr qsizetype kMaxCachedKeys = 32;

std::atomic<bool> g_mismatch{false};

QMutex& cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

// Keyed by a hash of salt and password, so that the cache holds no password.
QHash<QByteArray, QByteArray>& cache()
{
    static QHash<QByteArray, QByteArray> keys;
    return keys;
}

}  // namespace

std::optional<QByteArray> derivedKeyFor(const QString& path, const QByteArray& passphrase)
{
    if (g_mismatch.load())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray salt = file.read(kSaltSize);
    if (salt.size() != kSaltSize)
        return std::nullopt;

    QCryptographicHash lookup(QCryptographicHash::Sha256);
    lookup.addData(salt);
    lookup.addData(passphrase);
    const QByteArray id = lookup.result();
    QMutexLocker lock(&cacheMutex());
    const auto found = cache().constFind(id);
    if (found != cache().constEnd())
        return *found;
    // libcrypto, which the cipher loads anyway, rather than a network library loaded for this alone.
    QByteArray key(kKeySize, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.constData(), static_cast<int>(passphrase.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), kSaltSize, kKdfIterations,
                               kKeySize, reinterpret_cast<unsigned char*>(key.data())) != 1)
        return std::nullopt;
    if (cache().size() >= kMaxCachedKeys)
        cache().clear();
    const QByteArray raw = "x'" + key.toHex() + "'";
    cache().insert(id, raw);
    return raw;
}

void derivedKeyMismatch()
{
    g_mismatch.store(true);
    QMutexLocker lock(&cacheMutex());
    cache().clear();
}

}  // namespace platform::ado
