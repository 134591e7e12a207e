#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>

namespace platform {
class HttpClient;
}

namespace newsboard {

inline constexpr QStringView NewsPath = u"/news/na.php";
inline constexpr QStringView PieceSeparator = u"|*|";
inline constexpr QStringView FieldSeparator = u"[|]";
inline constexpr int NewsColumns = 9;

// http://HOST/news/na.php; the host may carry a port.
QUrl NewsUrl(const QString& host);

// The program's news client: no-cache requests, the reply wait bounded.
std::unique_ptr<platform::HttpClient> CreateNewsHttp();

// Posts "rt=0" and returns the trimmed decoded reply, or the client's failure text. Never throws.
QString GetNews(platform::HttpClient& NewsHttp, const QUrl& url);

// Base64 of UTF-8 to text; "" for an empty input or anything that does not decode.
QString DecodeReply(const QString& text);

// The grid cells, by column, of record piece number `position`; none for a piece of three
// characters or fewer, which is skipped. Fields the record lacks are empty.
std::optional<std::array<QString, NewsColumns>> NewsRowCells(const QString& piece, int position);

}  // namespace newsboard
