#include "platform/ado/ConnectionAttributes.h"

#include "platform/ado/AdoErrors.h"

namespace platform::ado {

namespace {

[[noreturn]] void raiseMalformed()
{
    // The text itself is never quoted in the error: it may hold the database password.
    raise(adoerr::BadConnectionString, connectionSource(),
          QStringLiteral("Format of the initialization string does not conform to the OLE DB specification."));
}

bool isQuote(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('\'');
}

// Reads a quoted value from the opening quote at pos; pos ends after the closing quote.
QString readQuoted(const QString& text, qsizetype& pos)
{
    const QChar quote = text.at(pos++);
    QString value;
    while (pos < text.size()) {
        const QChar c = text.at(pos++);
        if (c != quote) {
            value += c;
        } else if (pos < text.size() && text.at(pos) == quote) {
            value += quote;
            ++pos;
        } else {
            return value;
        }
    }
    raiseMalformed();  // no closing quote
}

}  // namespace

ConnectionAttributes ConnectionAttributes::parse(const QString& connectionString)
{
    const QString& text = connectionString;
    ConnectionAttributes result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        // The key runs to the first "=" that is not doubled ("==" stands for "=" in a key).
        QString key;
        while (pos < text.size() && text.at(pos) != QLatin1Char(';')) {
            const QChar c = text.at(pos);
            if (c == QLatin1Char('=')) {
                if (pos + 1 < text.size() && text.at(pos + 1) == QLatin1Char('=')) {
                    key += c;
                    pos += 2;
                    continue;
                }
                break;
            }
            key += c;
            ++pos;
        }
        key = key.trimmed();
        if (pos >= text.size() || text.at(pos) == QLatin1Char(';')) {
            if (!key.isEmpty())
                raiseMalformed();  // a key without "="
            ++pos;                 // an empty part between two ";"
            continue;
        }
        ++pos;  // the "="
        if (key.isEmpty())
            raiseMalformed();

        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
        QString value;
        if (pos < text.size() && isQuote(text.at(pos))) {
            value = readQuoted(text, pos);
            while (pos < text.size() && text.at(pos).isSpace())
                ++pos;
            if (pos < text.size() && text.at(pos) != QLatin1Char(';'))
                raiseMalformed();  // text after the closing quote
        } else {
            qsizetype end = text.indexOf(QLatin1Char(';'), pos);
            if (end < 0)
                end = text.size();
            value = text.mid(pos, end - pos).trimmed();
            pos = end;
        }
        ++pos;  // the ";"

        const QString lowerKey = key.toLower();
        if (result.m_values.contains(lowerKey))
            raiseMalformed();
        result.m_values.insert(lowerKey, value);
    }
    return result;
}

QString ConnectionAttributes::value(const QString& key) const
{
    return m_values.value(key.toLower());
}

bool ConnectionAttributes::contains(const QString& key) const
{
    return m_values.contains(key.toLower());
}

QStringList ConnectionAttributes::keys() const
{
    return m_values.keys();
}

QString quoteConnectionValue(const QString& value)
{
    const bool blankAtEnd = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    // A leading "=" would be read as the doubled "=" that a key may hold.
    const bool needsQuotes = blankAtEnd || value.startsWith(QLatin1Char('=')) || value.contains(QLatin1Char(';')) ||
                             value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\''));
    if (!needsQuotes)
        return value;
    if (!value.contains(QLatin1Char('"')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    if (!value.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    return QLatin1Char('"') + QString(value).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

}  // namespace platform::ado
