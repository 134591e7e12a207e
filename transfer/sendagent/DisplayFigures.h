#pragma once

#include <QString>

#include <cstdint>

// The figures of the window's labels and progress bar.
namespace sendagent {

// Hours, minutes and seconds of at least two digits each, joined by ":" (hours are not capped).
QString timeText(std::int64_t seconds);

// The seconds still needed at the last second's speed, 0 when nothing moved.
float remainingSeconds(std::int32_t fileLen, std::int32_t samplePos, std::int32_t bytesPerSample);

// Rounded to the nearest whole number, halves to even.
std::int64_t roundHalfEven(double value);

// A share as a percentage with two decimals, the locale's decimal separator and "%".
QString percentText(double fraction);

}  // namespace sendagent
