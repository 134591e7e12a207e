#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace platform::ado {

// The attributes of a connection text "key=value;key=value", keys trimmed and compared without
// regard to case. Values are trimmed unless quoted with " or ' (a doubled quote inside stands for
// one), so a quoted value can hold ";", "=" and blanks at its ends. A key given twice is refused,
// so that a value which was not quoted cannot silently replace another attribute.
class ConnectionAttributes {
public:
    static ConnectionAttributes parse(const QString& connectionString);  // throws PlatformError on a malformed text
    QString value(const QString& key) const;                             // "" when absent
    bool contains(const QString& key) const;
    QStringList keys() const;  // lower-cased, sorted

private:
    QMap<QString, QString> m_values;  // lower-cased keys
};

// A value written into a connection text so that it stays one value: quoted when it holds
// ";", a quote or blanks at its ends; parse gives it back unchanged.
QString quoteConnectionValue(const QString& value);

}  // namespace platform::ado
