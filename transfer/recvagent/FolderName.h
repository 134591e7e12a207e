#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Folder names between texts and the bytes the system's file functions are given.
namespace recvagent {

// The text whose bytes for the system are exactly `bytes`; nothing when no text has them (bytes
// that are not UTF-8) or they hold a NUL, which would name another folder.
std::optional<QString> nameFromBytes(const QByteArray& bytes);

// True when the bytes `name` gives the system name it and nothing else.
bool keepsItsName(const QString& name);

// The bytes for a record: printable ASCII as it is, every other byte as \xHH.
QString escapedBytes(const QByteArray& bytes);

}  // namespace recvagent
