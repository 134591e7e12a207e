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

// A value for a failure message; Null has no text of its own.
inline QString describe(const platform::ado::Variant& v)
{
    return v.isNull() ? QStringLiteral("Null") : v.toString();
}

}  // namespace adotest
