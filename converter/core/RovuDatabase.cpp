#include "converter/core/RovuDatabase.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <memory>

namespace converter {

using namespace platform::ado;

QString RovuDbPassword()
{
    const QByteArray fromEnv = qgetenv("ROVU_DB_PASSWORD");
    return fromEnv.isEmpty() ? QStringLiteral(ROVU_DB_PASSWORD) : QString::fromUtf8(fromEnv);
}

QString DefaultGuestPassword()
{
    const QByteArray fromEnv = qgetenv("ROVU_DEFAULT_GUEST_PASSWORD");
    return fromEnv.isEmpty() ? QStringLiteral(ROVU_DEFAULT_GUEST_PASSWORD) : QString::fromUtf8(fromEnv);
}

QString RovuConnectionText(const QString& dbPath)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + quoteConnectionValue(dbPath) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:DataBase Password=") +
           quoteConnectionValue(RovuDbPassword());
}

namespace {

// Opens a fresh probe pair, runs the query and answers from the fields; objects are released
// on every way out, so no probe inherits an open database from an earlier one.
bool probe(const QString& dbPath, const QString& source, bool needField)
{
    auto connection = std::make_unique<Connection>();
    auto recordset = std::make_unique<Recordset>();
    bool answer = false;
    try {
        connection->Open(RovuConnectionText(dbPath), QString(), QString(), adConnectUnspecified);
        recordset->Open(source, *connection, adOpenKeyset, adLockReadOnly, adCmdUnspecified);
        answer = needField ? recordset->fields().Count() > 0 : true;
    } catch (const std::exception&) {
        answer = false;
    }
    try {
        if (recordset->State() == adStateOpen)
            recordset->Close();
        if (connection->State() == adStateOpen)
            connection->Close();
    } catch (const std::exception&) {
        // A failed close after the answer keeps the answer.
    }
    return answer;
}

}  // namespace

bool TableExists(const QString& dbPath, const QString& tableName)
{
    return probe(dbPath, QStringLiteral("SELECT * FROM ") + tableName, false);
}

bool FieldExists(const QString& dbPath, const QString& tableName, const QString& columnName)
{
    return probe(dbPath, QStringLiteral("SELECT ") + columnName + QStringLiteral(" FROM ") + tableName, true);
}

}  // namespace converter
