#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace platform::ado {

// Dates as the database stores them (local time in kStoredDateFormat) and as day serials
// (days since 1899-12-30, the time of day as the fraction), which numbers convert through.
QString storedDateText(const QDateTime& date);
QByteArray storedDateBytes(const QDateTime& date);            // the same text, as the file stores it (UTF-8)
std::optional<QDateTime> parseDateText(const QString& text);  // stored form and a few other ISO-like forms
double toDaySerial(const QDateTime& date);
std::optional<QDateTime> fromDaySerial(double serial);  // none outside the years 100 to 9999

}  // namespace platform::ado
