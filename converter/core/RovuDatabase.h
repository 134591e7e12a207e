#pragma once

#include <QString>

namespace converter {

// The cafe database password: the environment's ROVU_DB_PASSWORD, else the build's setting.
// One value opens the old and the current database. Never logged or shown.
QString RovuDbPassword();

// Password of migrated guests whose old table has none: ROVU_DEFAULT_GUEST_PASSWORD from the
// environment, else the build's setting.
QString DefaultGuestPassword();

// The connection text of a cafe database file; the path goes in as one quoted value, so a
// name holding ";" cannot add or change an attribute.
QString RovuConnectionText(const QString& dbPath);

// Probes of an old database: each opens the file on its own and answers false on any failure.
bool TableExists(const QString& dbPath, const QString& tableName);
bool FieldExists(const QString& dbPath, const QString& tableName, const QString& columnName);

}  // namespace converter
