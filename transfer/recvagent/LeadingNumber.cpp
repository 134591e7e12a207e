/*
 * Reads a number from the start of a text and rounds a double to an integer without leaving the
 * 64-bit range.
 */
#include "transfer/recvagent/LeadingNumber.h"

#include <cmath>
#include <limits>

namespace recvagent {

std::optional<double> leadingNumber(const QString& text)
{
    QString kept;
    for (const QChar ch : text) {
        // Blanks go first, so "1 2.5" reads as 12.5.
        if (ch != u' ' && ch != u'\t' && ch != u'\n')
            kept += ch;
    }
    qsizetype i = 0;
    QString number;
    if (i < kept.size() && (kept.at(i) == u'-' || kept.at(i) == u'+'))
        number += kept.at(i++);
    bool digits = false;
    bool point = false;
    for (; i < kept.size(); ++i) {
        const QChar ch = kept.at(i);
        if (ch >= u'0' && ch <= u'9') {
            digits = true;
            number += ch;
        } else if (ch == u'.' && !point) {
            // A second point ends the number: 1.2.3 gives 1.2.
            point = true;
            number += ch;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    return number.toDouble();
}

std::int64_t roundHalfEven(double value)
{
    // Converting a double outside the target range is undefined, so larger values stop here.
    constexpr double kLimit = 9.2e18;  // inside the 64-bit range, far beyond any port or size
    if (std::isnan(value))
        return 0;
    if (value >= kLimit)
        return std::int64_t(kLimit);
    if (value <= -kLimit)
        return -std::int64_t(kLimit);
    // 2.5 gives 2 and 3.5 gives 4.
    return std::int64_t(std::nearbyint(value));  // the default rounding mode takes halves to even
}

}  // namespace recvagent
