#include "platform/ado/DateText.h"

#include "platform/ado/Variant.h"

#include <QDate>
#include <QTime>

#include <cmath>

namespace platform::ado {

namespace {

constexpr qint64 kMsecsPerDay = 86'400'000;
// The range a date can hold, as day serials: 100-01-01 to 9999-12-31 23:59:59.
constexpr double kFirstSerial = -657434.0;
constexpr double kLastSerial = 2958466.0;

QDate serialBase()
{
    return QDate(1899, 12, 30);
}

// One- or two-digit parts are accepted; a date alone means its midnight.
constexpr const char* kDateTimeFormats[] = {
    "yyyy-M-d H:m:s", "yyyy-M-dTH:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s", "yyyy/M/d H:m", "yyyy/M/d",
};
// A time alone lies on the serial's day 0, as the run time reads it.
constexpr const char* kTimeFormats[] = {"H:m:s", "H:m"};

// The digits of text[from, from + count), or -1.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Every date read from a date column is in the stored form: read it without the general
// parser, which costs several time-zone look-ups per call.
std::optional<QDateTime> parseStoredForm(QStringView t)
{
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':' || t[16] != u':')
        return std::nullopt;
    const QDate date(digitsAt(t, 0, 4), digitsAt(t, 5, 2), digitsAt(t, 8, 2));
    const QTime time(digitsAt(t, 11, 2), digitsAt(t, 14, 2), digitsAt(t, 17, 2));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

}  // namespace

QByteArray storedDateBytes(const QDateTime& date)
{
    // kStoredDateFormat, written by hand: QDateTime::toString looks up the time zone each time,
    // and a formatted print costs more than the rest of a copied value.
    const QDateTime local = date.timeSpec() == Qt::LocalTime ? date : date.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    char text[32];
    char* out = text;
    auto put = [&out](int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += digits;
    };
    if (d.year() < 0 || d.year() > 9999)  // outside what a date column holds
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                                 t.second())
            .toLatin1();
    put(d.year(), 4);
    *out++ = '-';
    put(d.month(), 2);
    *out++ = '-';
    put(d.day(), 2);
    *out++ = ' ';
    put(t.hour(), 2);
    *out++ = ':';
    put(t.minute(), 2);
    *out++ = ':';
    put(t.second(), 2);
    return QByteArray(text, out - text);
}

QString storedDateText(const QDateTime& date)
{
    return QString::fromLatin1(storedDateBytes(date));
}

std::optional<QDateTime> parseDateText(const QString& text)
{
    const QString t = text.trimmed();
    if (std::optional<QDateTime> stored = parseStoredForm(t))
        return stored;
    for (const char* format : kDateTimeFormats) {
        const QDateTime date = QDateTime::fromString(t, QLatin1String(format));
        if (date.isValid())
            return date;
    }
    for (const char* format : kTimeFormats) {
        const QTime time = QTime::fromString(t, QLatin1String(format));
        if (time.isValid())
            return QDateTime(serialBase(), time);
    }
    return std::nullopt;
}

double toDaySerial(const QDateTime& date)
{
    const QDateTime local = date.toLocalTime();
    const double days = static_cast<double>(serialBase().daysTo(local.date()));
    const double fraction = static_cast<double>(local.time().msecsSinceStartOfDay()) / kMsecsPerDay;
    // Before day 0 the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

std::optional<QDateTime> fromDaySerial(double serial)
{
    if (!(serial >= kFirstSerial && serial < kLastSerial))
        return std::nullopt;
    double whole = std::trunc(serial);
    qint64 msecs = std::llround(std::fabs(serial - whole) * kMsecsPerDay);
    if (msecs >= kMsecsPerDay) {
        msecs = 0;
        whole += serial < 0 ? -1 : 1;
    }
    return QDateTime(serialBase().addDays(static_cast<qint64>(whole)),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

}  // namespace platform::ado
