#include "common/Val.h"

#include <QLocale>

namespace common {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

std::optional<double> leadingNumber(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            s += c;
    }
    qsizetype i = 0;
    QString number;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        number += s[i++];
    bool digits = false;
    for (; i < s.size() && isDigit(s[i]); ++i, digits = true)
        number += s[i];
    if (i < s.size() && s[i] == u'.') {
        number += s[i++];
        for (; i < s.size() && isDigit(s[i]); ++i, digits = true)
            number += s[i];
    }
    if (!digits)
        return std::nullopt;
    // The C locale reads "." whatever the user's. The text is a well-formed number by now; out of
    // range the reader answers an infinity (or 0 below the smallest double) and "not ok", and that
    // value is the answer.
    bool ok = false;
    return QLocale::c().toDouble(number, &ok);
}

double Val(const QString& text)
{
    return leadingNumber(text).value_or(0.0);
}

}  // namespace common
