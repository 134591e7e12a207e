/*
 * Fetches the news as text and lays its records out as grid cells. GetNews posts to an address
 * such as NewsUrl builds, through a client such as CreateNewsHttp makes, and passes the reply
 * through DecodeReply. NewsRowCells then works on a single record, cutting it at FieldSeparator.
 * Failures come back as values: a failure text, an empty string or no cells.
 */
#include "agents/newsboard/uCommunication.h"

#include "agents/newsboard/frmMainTexts.h"
#include "agents/newsboard/uStringFuncs.h"

#include "common/Trim.h"
#include "platform/PlatformError.h"
#include "platform/http/HttpClient.h"

#include <QByteArray>
#include <QStringDecoder>

namespace newsboard {

namespace {

// Where each field of a record goes in the grid.
enum Field { ID, Extra1, IconIndex, Title, Link, NewsDate, NewsTime, Extra7, Extra8 };

}  // namespace

QUrl NewsUrl(const QString& host)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setAuthority(host);
    url.setPath(NewsPath.toString());
    return url;
}

std::unique_ptr<platform::HttpClient> CreateNewsHttp()
{
    auto client = std::make_unique<platform::HttpClient>();
    client->setRequestHeader("Cache-Control", "no-cache");
    return client;
}

// The caller gets one string either way: a failed request yields its failure text, while a reply
// that does not decode yields "".
QString GetNews(platform::HttpClient& NewsHttp, const QUrl& url)
{
    try {
        return common::trimControl(DecodeReply(NewsHttp.post(url, {{QStringLiteral("rt"), QStringLiteral("0")}})));
    } catch (const platform::PlatformError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    }
}

QString DecodeReply(const QString& text)
{
    // Line breaks and blanks between the groups are allowed; any other stray character fails.
    QByteArray ascii;
    ascii.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() <= 32)
            continue;
        // Checked before the cast, which would keep only the low byte: U+0141 would slip through
        // as the letter A.
        if (ch.unicode() > 127)
            return QString();
        ascii += static_cast<char>(ch.unicode());
    }
    if (ascii.isEmpty())
        return QString();
    // Without the abort option, characters outside the alphabet would be skipped and damaged input
    // would still decode.
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QString();
    // Stateless makes a character cut off at the end of the data an error, instead of keeping it
    // for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoding happens in the conversion to QString, so hasError means something only after
    // this line.
    QString result = utf8.decode(*decoded);
    if (utf8.hasError())
        return QString();
    return result;
}

std::optional<std::array<QString, NewsColumns>> NewsRowCells(const QString& piece, int position)
{
    if (piece.size() <= 3)
        return std::nullopt;
    const QStringList fields = SplitPieces(piece, FieldSeparator.toString());
    // value() gives an empty string for an index past the end, so short records need no check.
    const auto field = [&](Field f) { return fields.value(f); };
    // The order here is the order of the grid's columns, not that of the record's fields.
    return std::array<QString, NewsColumns>{
        field(ID),
        QString::number(position),
        texts::TitleIndent.toString() + field(Title),
        field(NewsDate) + texts::DateTimeJoin.toString() + field(NewsTime),
        field(Link),
        field(IconIndex),
        field(Extra1),
        field(Extra7),
        field(Extra8),
    };
}

}  // namespace newsboard
