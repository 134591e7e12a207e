#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::ado {

// Deriving the cipher key from a password costs SQLCipher tens of milliseconds on every open,
// and the programs open the same file once per probed column. The key derived for a password
// and a file's salt is kept for the process and given to SQLCipher as a raw key (x'...').
// None when the file has no salt to read, or once derived keys have proved not to match the
// library's own derivation (see derivedKeyMismatch).
std::optional<QByteArray> derivedKeyFor(const QString& path, const QByteArray& passphrase);

// Called when a derived key failed where the passphrase opened the file: from then on every
// open lets the library derive the key itself.
void derivedKeyMismatch();

}  // namespace platform::ado
