/*
 * Converts dates between the Shamsi calendar and the Gregorian or Julian one, with the Julian day
 * number as the common middle form. A text is split or matched into year, month and day, turned
 * into a day number by one calendar's procedure and back into a date by the other's. The
 * arithmetic runs on a checked 32-bit type that throws CalculationError; the text functions catch
 * it through attempt, while the day-number functions let it reach their caller. They write their
 * output arguments only after every part is computed, so a throw leaves these untouched.
 */
#include "converter/core/ShamsiDate.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <compare>
#include <limits>
#include <optional>
#include <string>

namespace ShamsiDate {
namespace {

[[noreturn]] void overflow()
{
    throw CalculationError("Overflow");
}

// A 32-bit signed value whose arithmetic fails instead of wrapping; / and % truncate toward
// zero, which is what the cycle arithmetic is written for.
class Long {
public:
    constexpr Long(std::int32_t v) : m_v(v) {}  // NOLINT: literals and 16-bit values mix in freely

    std::int32_t value() const { return m_v; }

    friend Long operator+(Long a, Long b) { return checked(std::int64_t(a.m_v) + b.m_v); }
    friend Long operator-(Long a, Long b) { return checked(std::int64_t(a.m_v) - b.m_v); }
    friend Long operator*(Long a, Long b) { return checked(std::int64_t(a.m_v) * b.m_v); }
    friend Long operator/(Long a, Long b) { return checked(std::int64_t(a.m_v) / b.m_v); }
    friend Long operator%(Long a, Long b) { return Long(a.m_v % b.m_v); }
    friend bool operator==(Long a, Long b) = default;
    friend auto operator<=>(Long a, Long b) { return a.m_v <=> b.m_v; }

private:
    // The operators compute in 64 bits, where a sum or product of two 32-bit values fits, so the
    // range can be tested after the fact.
    static Long checked(std::int64_t v)
    {
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            overflow();
        return Long(static_cast<std::int32_t>(v));
    }

    std::int32_t m_v;
};

std::int16_t toInteger(Long v)
{
    if (v.value() < std::numeric_limits<std::int16_t>::min() || v.value() > std::numeric_limits<std::int16_t>::max())
        overflow();
    return static_cast<std::int16_t>(v.value());
}

Long toLong(double v)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
        overflow();
    return Long(static_cast<std::int32_t>(v));
}

struct Ymd {
    std::int16_t year = 0, month = 0, day = 0;
};

// The fixed text forms of this module's Gregorian dates.
const QString kTodayForm = QStringLiteral("MM-dd-yyyy");
// AddShamsiDays feeds this form back to readGregorianDate, so it must stay one that the reader
// accepts.
const QString kShortDateForm = QStringLiteral("yyyy/MM/dd");

// The platform's date reader: the year-first and month-first forms listed in the header.
std::optional<QDate> readGregorianDate(const QString& text)
{
    // The \2 demands the same separator twice: "2024/03/20" matches and "2024/03-20" does not.
    static const QRegularExpression yearFirst(QStringLiteral("^\\s*([0-9]{3,4})([/-])([0-9]{1,2})\\2([0-9]{1,2})\\s*$"));
    static const QRegularExpression monthFirst(QStringLiteral("^\\s*([0-9]{1,2})([/-])([0-9]{1,2})\\2([0-9]{3,4})\\s*$"));
    int y = 0, m = 0, d = 0;
    if (const auto match = yearFirst.match(text); match.hasMatch()) {
        y = match.captured(1).toInt();
        m = match.captured(3).toInt();
        d = match.captured(4).toInt();
    } else if (const auto match2 = monthFirst.match(text); match2.hasMatch()) {
        m = match2.captured(1).toInt();
        d = match2.captured(3).toInt();
        y = match2.captured(4).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(y, m, d);
    // Three or four digits can still spell a small year such as 0099, so the value is tested too.
    if (y < 100 || !date.isValid())
        return std::nullopt;
    return date;
}

// The number at the start of a part, the way the platform's number reader takes it: blanks
// anywhere are skipped, then an optional sign, digits, a decimal point and an exponent.
double leadingNumber(const QString& part)
{
    std::string s;
    for (const QChar ch : part)
        if (ch != u' ' && ch != u'\t' && ch != u'\n' && ch != u'\r')
            s += ch.unicode() < 0x80 ? static_cast<char>(ch.unicode()) : '\x7f';
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        number += s[i++];
    bool digits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true)
        number += s[i];
    if (i < s.size() && s[i] == '.') {
        number += s[i++];
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true)
            number += s[i];
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t j = i + 1;
        // The exponent letter d is rewritten as e, the one strtod knows: "1d2" reads as 100.
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent += s[j++];
        // An exponent counts only with a digit after it; "7e+" reads as 7.
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j)
                exponent += s[j];
            number += exponent;
        }
    }
    return std::strtod(number.c_str(), nullptr);
}

// Rounded to a whole number, halves to the even neighbour (the default rounding mode).
std::int32_t wholeNumber(const QString& part)
{
    // 2.5 gives 2 and 3.5 gives 4; a number beyond 32 bits throws from toLong.
    return toLong(std::nearbyint(leadingNumber(part))).value();
}

// A step of a calendar procedure whose failure is skipped without a record.
template <class F>
bool attempt(F&& step)
{
    // Only CalculationError is turned into false; any other exception passes through.
    try {
        return step();
    } catch (const CalculationError&) {
        return false;
    }
}

// ConvertDate, also telling whether the conversion succeeded.
bool convert(const QString& text, std::int32_t from, std::int32_t to, QString& result, Ymd& converted)
{
    result = text;
    converted = {};
    const bool fromShamsi = from == Shamsi;
    const bool toShamsi = to == Shamsi;
    QString work = text;
    std::int32_t excess = 0;
    if (fromShamsi) {
        std::int32_t y = 0, m = 0, d = 0;
        // The answer is not needed: parts that could not be read stay 0, and the date reader below
        // refuses a zero month or day.
        SplitDate(text, QStringLiteral("/"), y, m, d);
        // Only so that the Gregorian date reader accepts every Shamsi day; the excess is added back.
        if (d > 28) {
            excess = d - 28;
            d = 28;
        }
        work = QString::number(y) + u'/' + QString::number(m) + u'/' + QString::number(d);
    }
    if (fromShamsi == toShamsi)
        return true;

    const bool ok = attempt([&] {
        const std::optional<QDate> read = readGregorianDate(work);
        if (!read)
            return false;
        const std::int16_t y = toInteger(read->year());
        const std::int16_t m = toInteger(read->month());
        const std::int16_t d = toInteger(Long(read->day()) + excess);
        Ymd out;
        if (toShamsi)
            JulianDayToShamsi(MiladiToJulianDay(y, m, d, 1), out.year, out.month, out.day);
        else
            JulianDayToMiladi(ShamsiToJulianDay(y, m, d), out.year, out.month, out.day);
        converted = out;
        return true;
    });
    // After a failure converted is still zero, so the text is "0/00/00" and only the returned flag
    // tells the failure.
    result = DateText(converted.year, converted.month, converted.day);
    return ok;
}

}  // namespace

QString DateText(int year, int month, int day)
{
    auto twoDigits = [](int v) { return (v < 10 ? QStringLiteral("0") : QString()) + QString::number(v); };
    return QString::number(year) + u'/' + twoDigits(month) + u'/' + twoDigits(day);
}

QString TodayDate(std::int32_t kind, const platform::Clock& clock)
{
    // QDate is always the (proleptic) Gregorian calendar: there is no process calendar to set.
    const QDate today = clock.now().date();
    // The month-first form is parsed again by readGregorianDate, so kTodayForm has to match one of
    // its patterns.
    if (kind == Shamsi)
        return ConvertDate(today.toString(kTodayForm), Miladi, Shamsi);
    return DateText(today.year(), today.month(), today.day());
}

// Goes to Gregorian, lets QDate add the days and comes back: 1403/01/01 plus 31 is 2024/03/20,
// then 2024/04/20, then 1403/02/01. When any stage fails the given text is returned unchanged.
QString AddShamsiDays(const QString& shamsiDate, std::int32_t days)
{
    QString gregorian;
    Ymd ymd;
    if (!convert(shamsiDate, Shamsi, Miladi, gregorian, ymd))
        return shamsiDate;
    const std::optional<QDate> date = readGregorianDate(gregorian);
    if (!date)
        return shamsiDate;
    const QDate later = date->addDays(days);
    if (!later.isValid())
        return shamsiDate;
    QString result;
    if (!convert(later.toString(kShortDateForm), Miladi, Shamsi, result, ymd))
        return shamsiDate;
    return result;
}

// The three numbers belong to the converted date; they are 0 when the conversion fails or both
// kinds are the same.
QString ConvertDate(const QString& date, std::int32_t fromKind, std::int32_t toKind, std::int16_t& year,
                    std::int16_t& month, std::int16_t& day)
{
    QString result;
    Ymd converted;
    convert(date, fromKind, toKind, result, converted);
    year = converted.year;
    month = converted.month;
    day = converted.day;
    return result;
}

QString ConvertDate(const QString& date, std::int32_t fromKind, std::int32_t toKind)
{
    std::int16_t y = 0, m = 0, d = 0;
    return ConvertDate(date, fromKind, toKind, y, m, d);
}

bool SplitDate(const QString& text, const QString& /*separator*/, std::int32_t& year, std::int32_t& month,
               std::int32_t& day)
{
    return attempt([&] {
        QStringList parts = text.split(u'/');
        // The slash is tried first, then the dash, then the backslash. With none of them the
        // outputs are left as they were.
        if (parts.size() < 3) {
            if (text.contains(u'-'))
                parts = text.split(u'-');
            else if (text.contains(u'\\'))
                parts = text.split(u'\\');
            else
                return false;
        }
        std::int32_t* const targets[] = {&year, &month, &day};
        // Parts are stored as they are read, so "1403-02" sets year and month and still answers
        // false, and a part that throws leaves the earlier ones set. Parts after the third are
        // ignored.
        for (qsizetype i = 0; i < 3 && i < parts.size(); ++i)
            *targets[i] = wholeNumber(parts.at(i));
        return parts.size() >= 3;
    });
}

std::int32_t ShamsiToJulianDay(std::int16_t year, std::int16_t month, std::int16_t day)
{
    const Long y = year, m = month, d = day;
    // There is no year 0, so negative years move up by one: -1 gives -474, the place that 0 would
    // have had.
    const Long epbase = y >= 0 ? y - 474 : y - 473;
    const Long epyear = 474 + epbase % 2820;
    // The first six months have 31 days and the next ones 30, hence the extra 6: month 8 starts
    // after 7 * 30 + 6 = 216 days. Month 7 gives 186 by either formula.
    const Long monthDays = m <= 7 ? (m - 1) * 31 : (m - 1) * 30 + 6;
    // For 1403/01/01 epyear is 1403: 1 + 0 + 339 leap days + 1402 * 365 + 0 + 1948320 = 2460390,
    // the day number of 20 March 2024.
    return (d + monthDays + (epyear * 682 - 110) / 2816 + (epyear - 1) * 365 + (epbase / 2820) * 1029983 + 1948320)
        .value();
}

void JulianDayToShamsi(std::int32_t jdn, std::int16_t& year, std::int16_t& month, std::int16_t& day)
{
    const Long j = jdn;
    // Days are counted from the first day of year 475, where a 2820-year cycle of 1029983 days
    // begins.
    const Long depoch = j - ShamsiToJulianDay(475, 1, 1);
    const Long cycle = depoch / 1029983;
    const Long cyear = depoch % 1029983;
    Long ycycle = 2820;
    // On the last day of the cycle the formula below would give year 2821, so 2820 is kept for it.
    if (cyear != 1029982) {
        const Long aux1 = cyear / 366;
        const Long aux2 = cyear % 366;
        // Day 2460390 has cyear 338944, so aux1 is 926 and aux2 is 28. The quotient is floored to
        // 2, and 2 + 926 + 1 = 929 leads to year 929 + 474 = 1403.
        ycycle = toLong(std::floor(double((2134 * aux1 + 2816 * aux2 + 2815).value()) / 1028522.0)) + aux1 + 1;
    }
    Long y = ycycle + 2820 * cycle + 474;
    if (y <= 0)
        y = y - 1;  // there is no year 0
    const std::int16_t outYear = toInteger(y);
    const Long yday = j - ShamsiToJulianDay(outYear, 1, 1) + 1;
    // Day 186 gives 186 / 31 = 6, the last day of month 6; day 187 gives 181 / 30, rounded up to
    // month 7.
    const Long m = yday <= 186 ? RoundUp(static_cast<float>(double(yday.value()) / 31.0))
                               : RoundUp(static_cast<float>(double((yday - 6).value()) / 30.0));
    const std::int16_t outMonth = toInteger(m);
    const std::int16_t outDay = toInteger(j - ShamsiToJulianDay(outYear, outMonth, 1) + 1);
    year = outYear;
    month = outMonth;
    day = outDay;
}

std::int32_t MiladiToJulianDay(std::int16_t year, std::int16_t month, std::int16_t day, std::int16_t calendarSwitch)
{
    // True from 15 October 1582 on. Earlier dates, and every date when calendarSwitch is not 1,
    // are counted by the Julian calendar.
    const bool gregorian = year > 1582 || (year == 1582 && month > 10) || (year == 1582 && month == 10 && day > 14);
    if (calendarSwitch != 1 || !gregorian)
        return JulianCalendarToJulianDay(year, month, day);
    const Long y = year, m = month, d = day;
    // Truncation makes this -1 for January and February and 0 from March on, so the first two
    // months count with the year before and a leap day falls at the year's end.
    const Long a = (m - 14) / 12;
    return ((1461 * (y + 4800 + a)) / 4 + (367 * (m - 2 - 12 * a)) / 12 - (3 * ((y + 4900 + a) / 100)) / 4 + d - 32075)
        .value();
}

std::int32_t JulianCalendarToJulianDay(std::int16_t year, std::int16_t month, std::int16_t day)
{
    const Long y = year, m = month, d = day;
    // (m - 9) / 7 is likewise -1 only for January and February. 4 October 1582 gives 2299160, one
    // less than 15 October gets from the Gregorian formula.
    return (367 * y - (7 * (y + 5001 + (m - 9) / 7)) / 4 + (275 * m) / 9 + d + 1729777).value();
}

void JulianDayToMiladi(std::int32_t jdn, std::int16_t& year, std::int16_t& month, std::int16_t& day)
{
    // 2299160 is the last Julian calendar day, matching the switch in MiladiToJulianDay, so a date
    // survives the way there and back.
    if (jdn <= 2299160) {
        JulianDayToJulianCalendar(jdn, year, month, day);
        return;
    }
    Long l = Long(jdn) + 68569;
    const Long n = (4 * l) / 146097;
    l = l - (146097 * n + 3) / 4;
    const Long i = (4000 * (l + 1)) / 1461001;
    l = l - (1461 * i) / 4 + 31;
    const Long j = (80 * l) / 2447;
    const std::int16_t outDay = toInteger(l - (2447 * j) / 80);
    // Months count from March here: j of 11 or 12 means January or February, and l then moves the
    // year on by one.
    l = j / 11;
    const std::int16_t outMonth = toInteger(j + 2 - 12 * l);
    const std::int16_t outYear = toInteger(100 * (n - 49) + i + l);
    year = outYear;
    month = outMonth;
    day = outDay;
}

void JulianDayToJulianCalendar(std::int32_t jdn, std::int16_t& year, std::int16_t& month, std::int16_t& day)
{
    const Long c = (Long(jdn) + 1401) / 1461;
    const Long r = Long(jdn) + 1401 - 1461 * c;  // the day within the four-year cycle
    // The last day of the cycle has r = 1460, where r / 365 is already 4; the second term takes
    // the 1 off again.
    const Long e = r / 365 - (r + 1) / 1461;     // the year within the cycle, 0 to 3
    const Long x = r + 1 - 365 * e + 30;
    const Long j = (80 * x) / 2447;
    const std::int16_t outDay = toInteger(x - (2447 * j) / 80);
    const Long l = j / 11;
    const std::int16_t outMonth = toInteger(j + 2 - 12 * l);
    const std::int16_t outYear = toInteger(4 * c + e + l - 4716);
    year = outYear;
    month = outMonth;
    day = outDay;
}

// Rounds away from zero: 1.2 gives 2, -1.2 gives -2, and a whole number stays as it is.
std::int32_t RoundUp(float x)
{
    if (!std::isfinite(x))
        overflow();
    double whole = std::trunc(double(x));
    if (whole != double(x))
        whole += x > 0 ? 1 : -1;
    return toLong(whole).value();
}

}  // namespace ShamsiDate
