#pragma once

#include "platform/PlatformError.h"

#include <QString>

#include <cstdint>

struct sqlite3;

namespace platform::ado {

// Error numbers of the data-access objects that errnum does not hold.
namespace adoerr {
inline constexpr std::int32_t TypeMismatch = 13;                                     // a value conversion failed
inline constexpr std::int32_t InvalidUseOfNull = 94;                                 // Null where a value is needed
inline constexpr std::int32_t NoCurrentRecord = 3021;                                // EOF: no current row
inline constexpr std::int32_t NotUpdatable = static_cast<std::int32_t>(0x800A0CB3);  // read-only recordset
inline constexpr std::int32_t ObjectOpen = static_cast<std::int32_t>(0x800A0E79);    // open on an open object
inline constexpr std::int32_t ProviderNotFound = static_cast<std::int32_t>(0x800A0E7A);
inline constexpr std::int32_t ConnectionUnusable = static_cast<std::int32_t>(0x800A0E7D);  // closed connection
inline constexpr std::int32_t SyntaxError = static_cast<std::int32_t>(0x80040E14);
inline constexpr std::int32_t BadConnectionString = static_cast<std::int32_t>(0x80040E73);
}  // namespace adoerr

// Sources named in the errors.
inline QString engineSource()
{
    return QStringLiteral("Microsoft JET Database Engine");
}
inline QString connectionSource()
{
    return QStringLiteral("ADODB.Connection");
}
inline QString recordsetSource()
{
    return QStringLiteral("ADODB.Recordset");
}
inline QString fieldSource()
{
    return QStringLiteral("ADODB.Field");
}
inline QString variantSource()
{
    return QStringLiteral("Variant");
}

[[noreturn]] void raise(std::int32_t number, const QString& source, const QString& description);
[[noreturn]] void raiseClosed(const QString& source);  // operation on a closed object
[[noreturn]] void raiseNotUpdatable(const QString& source);
[[noreturn]] void raiseTypeMismatch();  // a value conversion of the run time
[[noreturn]] void raiseOverflow(const QString& source);

// The error for a failed SQLite call, its message translated to the engine's numbers:
// a missing table or column, a wrong key, a locked file, a syntax error.
PlatformError sqliteError(sqlite3* db, int resultCode);

}  // namespace platform::ado
