#pragma once

#include "platform/PlatformError.h"
#include "platform/ado/Connection.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>

namespace adotest {

inline const QString kPassword = QStringLiteral("Qm7eTkBz2WnLpRx5Hdy");

// A connection text as the programs build it, the path and password quoted where they need it.
inline QString connectionText(const QString& path, const QString& password = kPassword)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + platform::ado::quoteConnectionValue(path) +
           QStringLiteral(";Persist Security Info=False;Jet OLEDB:DataBase Password=") +
           platform::ado::quoteConnectionValue(password);
}

// A keyed database file in a temporary folder, made with the given statements.
class TestDatabase {
public:
    explicit TestDatabase(std::initializer_list<const char*> statements = {}, QString password = kPassword,
                          const QString& fileName = QStringLiteral("test.vdb"))
        : m_path(m_dir.filePath(fileName)), m_password(std::move(password))
    {
        platform::ado::CreateDatabase(connectionString());
        platform::ado::Connection cn;
        cn.Open(connectionString());
        for (const char* sql : statements)
            cn.Execute(QString::fromUtf8(sql));
        cn.Close();
    }

    const QString& path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    QString connectionString() const { return connectionText(m_path, m_password); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_password;
};

// Runs f and answers the PlatformError number it threw, 0 when it threw nothing.
template <class F>
int errorNumberOf(F&& f)
{
    try {
        f();
    } catch (const platform::PlatformError& e) {
        return e.number();
    }
    return 0;
}

}  // namespace adotest
