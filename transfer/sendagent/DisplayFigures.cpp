/*
 * Turns the sender's counts into the texts and numbers of its labels and bar; each function works
 * on its arguments alone.
 */
#include "transfer/sendagent/DisplayFigures.h"

#include "common/modParseSizeAndPath.h"

#include <cmath>

namespace sendagent {

QString timeText(std::int64_t seconds)
{
    const auto two = [](std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0')); };
    // 3725 seconds give "01:02:05"; the hours take no modulo, so 360000 seconds give "100:00:00".
    return two(seconds / 3600) + u':' + two((seconds / 60) % 60) + u':' + two(seconds % 60);
}

float remainingSeconds(std::int32_t fileLen, std::int32_t samplePos, std::int32_t bytesPerSample)
{
    if (bytesPerSample <= 0)
        return 0;
    return static_cast<float>(fileLen - samplePos) / static_cast<float>(bytesPerSample);
}

std::int64_t roundHalfEven(double value)
{
    // 2.5 gives 2 and 3.5 gives 4 under the default rounding mode.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

QString percentText(double fraction)
{
    return common::FormatTwoDecimals(fraction * 100) + u'%';
}

}  // namespace sendagent
