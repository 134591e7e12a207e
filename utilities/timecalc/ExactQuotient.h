#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// Exact arithmetic for the transfer time: the numbers as the user wrote them, not as a double
// rounds them, so that every digit of the answer is right however large or long the input.
namespace timecalc {

// A decimal number exactly as written: digits × 10^exponent.
struct ExactDecimal {
    bool negative = false;
    QString digits;  // ASCII digits without leading zeros; empty for zero
    std::int64_t exponent = 0;
};

// The whole text, blanks around it allowed, as one decimal number: first with "." as the
// decimal point and an optional exponent, then with the locale's own digits, decimal point,
// grouping and signs. nullopt when neither reads it.
std::optional<ExactDecimal> exactReading(const QString& text, const QLocale& locale = QLocale());

// Whole days and the whole seconds of the last day.
struct WholeDuration {
    std::uint64_t days = 0;
    int secondsOfDay = 0;  // 0 to 86399
};

// The whole seconds of size × 1024^unitSteps ÷ speed, both positive, split into days: exact,
// with the fraction of the last second dropped. nullopt when the days reach dayLimit.
std::optional<WholeDuration> wholeDuration(const ExactDecimal& size, int unitSteps, const ExactDecimal& speed,
                                           std::uint64_t dayLimit);

}  // namespace timecalc
