#pragma once

#include "platform/ado/Constants.h"

#include <QMap>
#include <QString>

#include <memory>

namespace platform::ado {

class Recordset;
struct ConnectionImpl;

// The attributes of a connection text, keys compared without regard to case. Values may be
// quoted with " or ' (a doubled quote inside stands for one), so a value can hold ";".
class ConnectionAttributes {
public:
    static ConnectionAttributes parse(const QString& connectionString);  // throws on an unclosed quote
    QString value(const QString& key) const;                            // "" when absent
    bool contains(const QString& key) const;

private:
    QMap<QString, QString> m_values;  // lower-cased keys
};

// A value written into a connection text so that it stays one value: quoted when it holds
// ";", a quote or blanks at its ends.
QString quoteConnectionValue(const QString& value);

// An ADO connection with the Jet provider, over an SQLCipher file. The database password
// ("Jet OLEDB:DataBase Password") is the SQLCipher key, so the wrong one cannot open the file.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QString ConnectionString;

    // An empty connectionString uses ConnectionString. Throws PlatformError.
    void Open(const QString& connectionString = {}, const QString& userId = {}, const QString& password = {},
              int options = adConnectUnspecified);
    int State() const;  // adStateOpen or adStateClosed
    void Close();       // also closes the recordsets open on it

    void Execute(const QString& commandText);  // a statement that returns no rows
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    const std::shared_ptr<ConnectionImpl>& impl() const { return m_impl; }

private:
    std::shared_ptr<ConnectionImpl> m_impl;
};

// Stand-in for the catalog's Create: a new, empty, password-protected database file.
// The connection text names the file and the password as for Open. Throws when the file exists.
void CreateDatabase(const QString& connectionString);

}  // namespace platform::ado
