#pragma once

#include "platform/ado/Variant.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace adotest {

inline QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// A value for a failure message; Null and Bytes have no text of their own.
inline QString describe(const platform::ado::Variant& v)
{
    if (v.isNull())
        return QStringLiteral("Null");
    if (v.type() == platform::ado::Variant::Type::Bytes)
        return (v.isBlob() ? QStringLiteral("blob ") : QStringLiteral("text bytes ")) +
               QString::fromLatin1(v.bytes().toHex(' '));
    return v.toString();
}

}  // namespace adotest
