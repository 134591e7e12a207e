/*
 * Gives the data-access code one way to fail: a PlatformError with a number, a source and a
 * readable description. The raise functions throw at once and never return. sqliteError only
 * builds the error from SQLite's message and result code, and leaves the throw to its caller,
 * which can first clean up.
 */
#include "platform/ado/AdoErrors.h"

#include <sqlcipher/sqlite3.h>

namespace platform::ado {

namespace {

// The name after "no such table: " or "no such column: ", when the message starts so.
bool nameAfter(const QString& message, QLatin1String prefix, QString& name)
{
    if (!message.startsWith(prefix))
        return false;
    // "no such table: Guests" gives "Guests". The output is left untouched when the prefix does
    // not match.
    name = message.mid(prefix.size());
    return true;
}

}  // namespace

void raise(std::int32_t number, const QString& source, const QString& description)
{
    throw PlatformError(number, source, description);
}

void raiseClosed(const QString& source)
{
    raise(errnum::ObjectClosed, source, QStringLiteral("Operation is not allowed when the object is closed."));
}

void raiseNotUpdatable(const QString& source)
{
    raise(adoerr::NotUpdatable, source,
          QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, "
                         "or of the selected locktype."));
}

// Throws number 13, not errnum::TypeMismatch. cellFor tells the two apart: it replaces this one by
// an error naming the column and lets the other pass.
void raiseTypeMismatch()
{
    raise(adoerr::TypeMismatch, variantSource(), QStringLiteral("Type mismatch"));
}

void raiseOverflow(const QString& source)
{
    raise(errnum::Overflow, source, QStringLiteral("Overflow"));
}

PlatformError sqliteError(sqlite3* db, int resultCode)
{
    // SQLite keeps only the connection's latest message, so this must run before another call on
    // the same handle. Without a handle only the general text for the code is left.
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(resultCode));
    QString name;
    if (nameAfter(message, QLatin1String("no such table: "), name))
        return PlatformError(errnum::NoSuchTable, engineSource(),
                             QStringLiteral("The database engine cannot find the input table or query '%1'. "
                                            "Make sure it exists and that its name is spelled correctly.")
                                 .arg(name));
    if (nameAfter(message, QLatin1String("no such column: "), name))
        return PlatformError(errnum::NoSuchColumn, engineSource(),
                             QStringLiteral("No value given for one or more required parameters "
                                            "(no such column '%1').")
                                 .arg(name));
    // Extended codes carry the primary code in their low byte: 517 & 0xff is 5, SQLITE_BUSY.
    switch (resultCode & 0xff) {
    case SQLITE_NOTADB:
        return PlatformError(errnum::BadPassword, engineSource(), QStringLiteral("Not a valid password."));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return PlatformError(errnum::Fail, engineSource(),
                             QStringLiteral("Could not use the database; it is locked by another process."));
    case SQLITE_READONLY:
        return PlatformError(errnum::Fail, engineSource(),
                             QStringLiteral("Cannot update. Database or object is read-only."));
    default:
        break;
    }
    // SQLite reports syntax errors under its general error code, so only the message tells them
    // apart.
    if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input")))
        return PlatformError(adoerr::SyntaxError, engineSource(),
                             QStringLiteral("Syntax error in SQL statement (%1).").arg(message));
    return PlatformError(errnum::Fail, engineSource(), message);
}

}  // namespace platform::ado
