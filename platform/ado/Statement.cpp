/*
 * Turns SQL text into one prepared SQLite statement, tells a plain SELECT from other statements,
 * and runs statements whose rows are not wanted. prepareStatement returns an owning Statement; the
 * other two functions borrow the raw handle and leave finalizing to its owner.
 */
#include "platform/ado/Statement.h"

#include "platform/ado/AdoErrors.h"

#include <cctype>
#include <cstring>

namespace platform::ado {

Statement prepareStatement(sqlite3* db, const QString& sql)
{
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &raw, &tail);
    // Owned before rc is looked at, so every throw below finalizes it.
    Statement statement(raw);
    if (rc != SQLITE_OK)
        throw sqliteError(db, rc);
    // SQLite reports success but gives no statement for a text of only blanks or comments.
    if (!statement)
        raise(adoerr::SyntaxError, engineSource(),
              QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', "
                             "or 'UPDATE'."));
    // tail points into utf8. "SELECT 1; ;" passes, but even a trailing comment is refused.
    for (const char* end = utf8.constData() + utf8.size(); tail && tail < end; ++tail) {
        if (*tail != ';' && !std::isspace(static_cast<unsigned char>(*tail)))
            raise(adoerr::SyntaxError, engineSource(), QStringLiteral("Characters found after end of SQL statement."));
    }
    return statement;
}

bool isPlainSelect(sqlite3_stmt* statement)
{
    if (!statement || sqlite3_stmt_readonly(statement) == 0)
        return false;
    // The first word, after blanks and comments, is SELECT.
    const char* p = sqlite3_sql(statement);
    if (!p)
        return false;
    for (;;) {
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end)
                return false;
            p = end + 2;
        } else {
            break;
        }
    }
    // Six matched letters put p[6] at the terminating NUL at worst.
    return sqlite3_strnicmp(p, "SELECT", 6) == 0 && !std::isalnum(static_cast<unsigned char>(p[6])) && p[6] != '_';
}

void runStatement(sqlite3* db, sqlite3_stmt* statement)
{
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) {
        // Built before the reset, which may change the connection's error state.
        PlatformError error = sqliteError(db, rc);
        sqlite3_reset(statement);
        throw error;
    }
    sqlite3_reset(statement);
}

}  // namespace platform::ado
