#include "transfer/sendagent/LaunchLine.h"

#include "platform/PlatformError.h"

#include <cmath>
#include <limits>

namespace sendagent {
namespace {

constexpr std::int32_t kTypeMismatch = 13;

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

std::optional<QStringList> launchFields(const QString& argumentText, const QString& token)
{
    if (argumentText.trimmed().isEmpty())
        return std::nullopt;
    const QStringList fields = argumentText.split(kFieldSeparator.toString());
    const bool wrongToken = fields.at(0).trimmed() != token;
    const bool tooFew = fields.size() < kFieldCount;
    if (wrongToken || tooFew)
        return std::nullopt;
    return fields;
}

double leadingNumber(const QString& text)
{
    QString s;
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s += c;
    qsizetype i = 0;
    QString number;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        number += s[i++];
    const qsizetype digitsFrom = number.size();
    while (i < s.size() && isDigit(s[i]))
        number += s[i++];
    if (i < s.size() && s[i] == u'.') {
        number += s[i++];
        while (i < s.size() && isDigit(s[i]))
            number += s[i++];
    }
    if (number.size() == digitsFrom || number.mid(digitsFrom) == u".")
        return 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        QString exponent = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+'))
            exponent += s[j++];
        const qsizetype expDigits = exponent.size();
        while (j < s.size() && isDigit(s[j]))
            exponent += s[j++];
        if (exponent.size() > expDigits)
            number += exponent;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

std::int32_t toLong(double value)
{
    const double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        throw platform::PlatformError(platform::errnum::Overflow, QStringLiteral("SendAgent"), QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(rounded);
}

bool toBoolean(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (!ok)
        throw platform::PlatformError(kTypeMismatch, QStringLiteral("SendAgent"), QStringLiteral("Type mismatch"));
    return n != 0;
}

}  // namespace sendagent
