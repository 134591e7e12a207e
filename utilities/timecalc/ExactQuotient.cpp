/*
 * Works out a transfer time in whole seconds without rounding. exactReading turns text into digits
 * and a power of ten, trying the plain form before the locale's. wholeDuration settles extreme
 * answers from the lengths alone, then builds both numbers as Natural and divides twice: once for
 * the days, then what remains for the seconds. Natural compares by length first, so its top limb
 * must never be zero.
 */
#include "utilities/timecalc/ExactQuotient.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace timecalc {
namespace {

// A natural number in base 2^32, least significant limb first, without leading zero limbs.
class Natural {
public:
    explicit Natural(std::uint64_t value = 0)
    {
        for (; value != 0; value >>= 32)
            m_limbs.push_back(std::uint32_t(value));
    }

    static Natural fromDigits(const QString& digits)
    {
        Natural n;
        // Nine digits at a time: one multiplication per nine.
        qsizetype i = 0;
        // The odd digits go first so that later chunks hold nine: 11 digits are read as 2, then 9.
        // The scale is at most 10^9, which fits in 32 bits.
        const qsizetype head = digits.size() % 9;
        for (qsizetype end = head == 0 ? 9 : head; i < digits.size(); end = i + 9) {
            std::uint32_t chunk = 0;
            std::uint32_t scale = 1;
            for (; i < end; ++i) {
                chunk = chunk * 10 + std::uint32_t(digits.at(i).unicode() - u'0');
                scale *= 10;
            }
            n.multiplyAdd(scale, chunk);
        }
        return n;
    }

    void multiplyAdd(std::uint32_t factor, std::uint32_t addend = 0)
    {
        std::uint64_t carry = addend;
        for (std::uint32_t& limb : m_limbs) {
            // This cannot overflow: (2^32 - 1) × (2^32 - 1) + (2^32 - 1) is below 2^64.
            const std::uint64_t v = std::uint64_t(limb) * factor + carry;
            limb = std::uint32_t(v);
            carry = v >> 32;
        }
        if (carry != 0)
            m_limbs.push_back(std::uint32_t(carry));
        trim();
    }

    void multiplyByPowerOf10(std::int64_t n)
    {
        for (; n >= 9; n -= 9)
            multiplyAdd(1000000000u);
        for (; n > 0; --n)
            multiplyAdd(10);
    }

    Natural shifted(int bits) const
    {
        // Zero must keep no limbs; the zero limbs put in below would make it compare as a larger
        // number.
        if (m_limbs.empty())
            return Natural();
        Natural r;
        const int whole = bits / 32;
        const int part = bits % 32;
        r.m_limbs.assign(std::size_t(whole), 0);
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : m_limbs) {
            // A shift by whole limbs is handled apart because shifting a 32-bit value by 32 is
            // undefined. For 35 bits, one zero limb goes in and each limb passes its top 3 bits to
            // the next.
            r.m_limbs.push_back(part == 0 ? limb : (limb << part) | carry);
            carry = part == 0 ? 0 : limb >> (32 - part);
        }
        if (carry != 0)
            r.m_limbs.push_back(carry);
        return r;
    }

    bool operator>=(const Natural& other) const
    {
        if (m_limbs.size() != other.m_limbs.size())
            return m_limbs.size() > other.m_limbs.size();
        return !std::lexicographical_compare(m_limbs.rbegin(), m_limbs.rend(), other.m_limbs.rbegin(),
                                             other.m_limbs.rend());
    }

    // this -= other, where this >= other.
    void subtract(const Natural& other)
    {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < m_limbs.size(); ++i) {
            std::int64_t v = std::int64_t(m_limbs[i]) - borrow - (i < other.m_limbs.size() ? other.m_limbs[i] : 0);
            // A negative difference borrows 2^32 from the next limb: 2^32 - 1 starts with 0 - 1,
            // stores 0xFFFFFFFF and takes 1 off the limb above.
            borrow = v < 0 ? 1 : 0;
            m_limbs[i] = std::uint32_t(v + (borrow << 32));
        }
        trim();
    }

    // floor(this ÷ divisor), leaving the remainder in this; nullopt when the quotient needs
    // more than `bits` bits.
    std::optional<std::uint64_t> divide(const Natural& divisor, int bits)
    {
        // The quotient fits exactly when this is below divisor × 2^bits. A zero divisor also ends
        // here.
        if (*this >= divisor.shifted(bits))
            return std::nullopt;
        std::uint64_t q = 0;
        // Before each k, this is below divisor × 2^(k+1), so one subtraction is enough. 13 ÷ 3 in
        // 3 bits takes off 12 at k = 2, giving 4 and leaving 1.
        for (int k = bits - 1; k >= 0; --k) {
            const Natural part = divisor.shifted(k);
            if (*this >= part) {
                subtract(part);
                q |= std::uint64_t(1) << k;
            }
        }
        return q;
    }

private:
    void trim()
    {
        while (!m_limbs.empty() && m_limbs.back() == 0)
            m_limbs.pop_back();
    }

    std::vector<std::uint32_t> m_limbs;
};

// Digits, an optional "." among them and an optional exponent, after an optional sign.
std::optional<ExactDecimal> readPlainDecimal(QStringView text)
{
    ExactDecimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        d.negative = text[i++] == u'-';
    QString digits;
    std::int64_t fractionDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits.append(c);
            if (point)
                ++fractionDigits;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            negativeExponent = text[i++] == u'-';
        const qsizetype start = i;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
            // Far beyond any number a double holds; kept from overflowing.
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i].unicode() - u'0'), 1'000'000'000'000);
        if (i == start)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    // Leading zeros say nothing; trailing ones move into the exponent.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    qsizetype last = digits.size();
    while (last > first && digits[last - 1] == u'0')
        --last;
    d.digits = digits.mid(first, last - first);
    // "0012.500" gives the digits 125 and the exponent 0 - 3 + 2 = -1, which is 12.5.
    d.exponent = d.digits.isEmpty() ? 0 : exponent - fractionDigits + (digits.size() - last);
    return d;
}

// The locale's own digits and symbols turned into the plain form.
QString plainForm(const QString& text, const QLocale& locale)
{
    const QString zero = locale.zeroDigit();
    QString plain;
    for (const QChar c : text) {
        if (zero.size() == 1 && c.unicode() >= zero[0].unicode() && c.unicode() <= zero[0].unicode() + 9)
            plain.append(QChar(u'0' + (c.unicode() - zero[0].unicode())));
        else if (QString(c) == locale.decimalPoint())
            plain.append(u'.');
        else if (QString(c) == locale.groupSeparator())
            continue;
        else if (QString(c) == locale.negativeSign())
            plain.append(u'-');
        else if (QString(c) == locale.positiveSign())
            plain.append(u'+');
        else if (QString(c).compare(locale.exponential(), Qt::CaseInsensitive) == 0)
            plain.append(u'e');
        else
            plain.append(c);
    }
    return plain;
}

}  // namespace

std::optional<ExactDecimal> exactReading(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (std::optional<ExactDecimal> d = readPlainDecimal(trimmed))
        return d;
    bool ok = false;
    // Only the verdict is used: the locale must accept the text, because plainForm drops group
    // separators wherever they stand. In a German locale "1.234,5" fails the plain reading and
    // becomes "1234.5" here.
    locale.toDouble(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return readPlainDecimal(plainForm(trimmed, locale));
}

// The signs are not looked at, and speed must not be zero; CalcTime sorts out both cases before it
// calls.
std::optional<WholeDuration> wholeDuration(const ExactDecimal& size, int unitSteps, const ExactDecimal& speed,
                                           std::uint64_t dayLimit)
{
    constexpr std::uint32_t SecondsPerDay = 86400;
    if (size.digits.isEmpty())
        return WholeDuration{};
    // The size of the answer from the lengths alone, so that neither number need be written out
    // with millions of zeros: size lies in [10^(a-1), 10^a), speed in [10^(b-1), 10^b).
    const double a = double(size.digits.size()) + double(size.exponent);
    const double b = double(speed.digits.size()) + double(speed.exponent);
    const double steps = unitSteps * std::log10(1024.0);
    // The quotient is above 10^((a-1) - b + steps), so reaching this bound means about ten times
    // the limit. Nearer cases go to the exact division.
    if ((a - 1) - b + steps >= std::log10(double(SecondsPerDay)) + std::log10(double(dayLimit)) + 1)
        return std::nullopt;
    // Even the upper bound is under one second: size 1 and speed 1000 without unit steps give 1 -
    // (4 - 1) = -2.
    if (a - (b - 1) + steps < 0)
        return WholeDuration{};

    // size × 1024^steps ÷ speed as numerator ÷ denominator, both whole.
    Natural numerator = Natural::fromDigits(size.digits);
    Natural denominator = Natural::fromDigits(speed.digits);
    // The power of ten, and below it ten bits for each 1024, multiply whichever side keeps both
    // numbers whole.
    const std::int64_t tens = size.exponent - speed.exponent;
    if (tens > 0)
        numerator.multiplyByPowerOf10(tens);
    else
        denominator.multiplyByPowerOf10(-tens);
    if (unitSteps > 0)
        numerator = numerator.shifted(10 * unitSteps);
    else
        denominator = denominator.shifted(-10 * unitSteps);

    // Size 100, one unit step and speed 1 make 102400 ÷ 1: dividing by 86400 gives 1 day and
    // leaves 16000 in numerator for the seconds. Those never pass 86399, so 17 bits hold them.
    Natural perDay = denominator;
    perDay.multiplyAdd(SecondsPerDay);
    const std::optional<std::uint64_t> days = numerator.divide(perDay, 63);
    if (!days || *days >= dayLimit)
        return std::nullopt;
    // What is left is below one day.
    const std::optional<std::uint64_t> seconds = numerator.divide(denominator, 17);
    return WholeDuration{*days, int(seconds.value_or(0))};
}

}  // namespace timecalc
