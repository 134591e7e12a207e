#include "platform/ado/Variant.h"

#include "platform/ado/AdoErrors.h"
#include "platform/ado/DateText.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace platform::ado {

namespace {

[[noreturn]] void raiseNull()
{
    raise(adoerr::InvalidUseOfNull, variantSource(), QStringLiteral("Invalid use of Null"));
}

// A text that holds one number and nothing else but blanks.
std::optional<double> numberInText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double number = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

double numberOfText(const QString& text)
{
    const std::optional<double> number = numberInText(text);
    if (!number)
        raiseTypeMismatch();
    return *number;
}

// Half-way values go to the even neighbour, as the run time rounds (2.5 -> 2, 3.5 -> 4).
template <class Int>
Int roundToInteger(double number)
{
    const double rounded = std::nearbyint(number);
    // The range is checked after rounding: for Int16, 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and overflows. Written as a negation so that NaN, which fails every
    // comparison, raises as well instead of reaching the cast.
    if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max()))
        raiseOverflow(variantSource());
    return static_cast<Int>(rounded);
}

// 15 significant digits, exponents written E+20 and E-05 as the run time writes them.
QString formatDouble(double number)
{
    // Catches negative zero too, which would otherwise be written "-0".
    if (number == 0)
        return QStringLiteral("0");
    // Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3".
    return QString::number(number, 'g', 15).replace(QLatin1Char('e'), QLatin1Char('E'));
}

}  // namespace

// The checks sit in a member function because Storage and its tag types are private. Reordering
// Type or Storage alone stops the build here.
Variant Variant::null()
{
    // type() reads the alternative's index as the Type.
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::Null), Storage>, NullTag>);
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::String), Storage>, QString>);
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::Int16), Storage>, std::int16_t>);
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::Int32), Storage>, std::int32_t>);
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::Double), Storage>, double>);
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::Boolean), Storage>, bool>);
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::Date), Storage>, QDateTime>);
    static_assert(std::is_same_v<std::variant_alternative_t<int(Type::Bytes), Storage>, StoredBytes>);
    return Variant(Storage(NullTag{}));
}

Variant Variant::storedBytes(const QByteArray& bytes, bool blob)
{
    return Variant(Storage(StoredBytes{bytes, blob}));
}

// The reference points into this Variant, so it must not outlive it or be kept across an
// assignment to it.
const QByteArray& Variant::bytes() const
{
    if (type() != Type::Bytes)
        raiseTypeMismatch();
    return std::get<StoredBytes>(m_value).bytes;
}

// Answers false for every other type, where bytes() raises.
bool Variant::isBlob() const
{
    return type() == Type::Bytes && std::get<StoredBytes>(m_value).blob;
}

bool Variant::isNumber() const
{
    const Type t = type();
    return t == Type::Int16 || t == Type::Int32 || t == Type::Double;
}

QString Variant::toString() const
{
    switch (type()) {
    case Type::Empty:
        return QString();
    // raiseNull does not return, so Null cannot fall through into the String case, where std::get
    // would throw.
    case Type::Null:
        raiseNull();
    case Type::String:
        return std::get<QString>(m_value);
    case Type::Int16:
        return QString::number(std::get<std::int16_t>(m_value));
    case Type::Int32:
        return QString::number(std::get<std::int32_t>(m_value));
    case Type::Double:
        return formatDouble(std::get<double>(m_value));
    case Type::Boolean:
        return std::get<bool>(m_value) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date:
        return storedDateText(std::get<QDateTime>(m_value));
    case Type::Bytes:
        raiseTypeMismatch();
    }
    return QString();
}

double Variant::toDouble() const
{
    switch (type()) {
    case Type::Empty:
        return 0;
    case Type::Null:
        raiseNull();
    case Type::String:
        return numberOfText(std::get<QString>(m_value));
    case Type::Int16:
        return std::get<std::int16_t>(m_value);
    case Type::Int32:
        return std::get<std::int32_t>(m_value);
    case Type::Double:
        return std::get<double>(m_value);
    // True is -1, so toInt16 and toInt32 give -1 for it as well.
    case Type::Boolean:
        return std::get<bool>(m_value) ? -1 : 0;
    case Type::Date:
        return toDaySerial(std::get<QDateTime>(m_value));
    case Type::Bytes:
        raiseTypeMismatch();
    }
    return 0;
}

std::int16_t Variant::toInt16() const
{
    return roundToInteger<std::int16_t>(toDouble());
}

std::int32_t Variant::toInt32() const
{
    // Only a shortcut: a double holds every 32-bit integer exactly, so the longer way gives the
    // same number.
    if (type() == Type::Int32)
        return std::get<std::int32_t>(m_value);
    return roundToInteger<std::int32_t>(toDouble());
}

bool Variant::toBool() const
{
    switch (type()) {
    case Type::Empty:
        return false;
    case Type::Null:
        raiseNull();
    case Type::String: {
        // The two words are tried first because numberOfText would raise a type mismatch on them.
        // Other texts must be numbers: "0.0" is false, "-1" is true, and an empty text raises.
        const QString t = std::get<QString>(m_value).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        return numberOfText(t) != 0;
    }
    case Type::Boolean:
        return std::get<bool>(m_value);
    case Type::Int16:
    case Type::Int32:
    case Type::Double:
    case Type::Date:
        // Nothing is rounded first, so 0.4 is true. A date is false only at day serial 0, midnight
        // of 1899-12-30.
        return toDouble() != 0;
    case Type::Bytes:
        raiseTypeMismatch();
    }
    return false;
}

QDateTime Variant::toDate() const
{
    switch (type()) {
    case Type::Null:
        raiseNull();
    case Type::Date:
        return std::get<QDateTime>(m_value);
    case Type::Bytes:
        raiseTypeMismatch();
    // A text parseDateText refuses is a type mismatch; it is not tried again as a day serial.
    case Type::String: {
        const std::optional<QDateTime> date = parseDateText(std::get<QString>(m_value));
        if (!date)
            raiseTypeMismatch();
        return *date;
    }
    case Type::Empty:
    case Type::Int16:
    case Type::Int32:
    case Type::Double:
    case Type::Boolean:
        break;
    }
    // Empty becomes serial 0, 1899-12-30, and True becomes -1, the day before. A serial that gives
    // no date counts as overflow, not as a type mismatch.
    const std::optional<QDateTime> date = fromDaySerial(toDouble());
    if (!date)
        raiseOverflow(variantSource());
    return *date;
}

}  // namespace platform::ado
