#include "common/ErrorLog.h"

#include "platform/PlatformError.h"
#include "platform/win/Clock.h"
#include "platform/win/CodePage.h"
#include "platform/win/PlainFile.h"

#include <QDateTime>
#include <QLocale>

#include <optional>

namespace common {
namespace {

QString g_toolLabel;
QString g_logFolder;

const QString kMarker = QStringLiteral("##VTXNewLine##");
const QString kLogFileName = QStringLiteral("ErrLog.vtxlog");

}  // namespace

void setLogTool(const QString& toolLabel)
{
    g_toolLabel = toolLabel;
}

void setLogFolder(const QString& folder)
{
    g_logFolder = folder;
}

QString logFilePath()
{
    return g_logFolder + kLogFileName;
}

QString logKey()
{
    return QStringLiteral(ROVU_LOG_KEY);
}

QByteArray ScrambleLogLine(const QString& line, const QString& key)
{
    int k = 0;
    for (const QChar ch : key)
        k += platform::ansiCode(ch);
    const QByteArray codes = platform::toAnsi(line);
    QByteArray out(codes.size(), '\0');
    for (qsizetype i = 0; i < codes.size(); ++i) {
        int c = static_cast<unsigned char>(codes.at(i)) + k + static_cast<int>(i) + 1;
        while (c > 255)
            c -= 255;
        out[i] = static_cast<char>(c);
    }
    return out;
}

QString UnscrambleLogLine(const QByteArray& scrambled, const QString& key)
{
    int k = 0;
    for (const QChar ch : key)
        k += platform::ansiCode(ch);
    QByteArray codes(scrambled.size(), '\0');
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        int c = static_cast<unsigned char>(scrambled.at(i)) - k - static_cast<int>(i) - 1;
        while (c <= 0)
            c += 255;
        codes[i] = static_cast<char>(c);
    }
    return platform::fromAnsi(codes);
}

void WriteErrorLog(std::int32_t errNum, const QString& errSource, const QString& errDescription, const QString& subFunc,
                   const QString& className)
{
    // A handle of its own for every record, so a file that the caller holds open is never touched.
    // Only a regular file is appended to: a named pipe in its place would hold the program until
    // someone read it.
    std::optional<platform::PlainFile> log;
    try {
        log.emplace(logFilePath(), platform::PlainFile::Mode::AppendOrCreate);
    } catch (const platform::PlatformError&) {
        return;
    }
    const QDateTime now = platform::systemClock().now();
    const QLocale c = QLocale::c();
    const QString lines[] = {
        QStringLiteral("Project Name = ") + g_toolLabel,
        QStringLiteral("Class = ") + className,
        QStringLiteral("Sub-Func = ") + subFunc,
        QStringLiteral("ErrNum = ") + QString::number(errNum),
        QStringLiteral("ErrSource = ") + errSource,
        QStringLiteral("ErrDescription = ") + errDescription,
        QStringLiteral("Date & time = ") + c.toString(now.date(), QLatin1String(kLogDateFormat)) +
            QStringLiteral(" - ") + c.toString(now.time(), QLatin1String(kLogTimeFormat)),
        QString(53, u'-') + kMarker,
    };
    const QString key = logKey();
    for (const QString& text : lines) {
        QByteArray bytes = ScrambleLogLine(text + kMarker, key);
        bytes.append("\r\n");
        try {
            log->append(bytes);
        } catch (const platform::PlatformError&) {
            // a line that cannot be written is skipped; the next is still tried
        }
    }
}

}  // namespace common
