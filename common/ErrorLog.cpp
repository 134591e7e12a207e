#include "common/ErrorLog.h"

#include "platform/PlatformError.h"
#include "platform/win/Clock.h"
#include "platform/win/CodePage.h"
#include "platform/win/PlainFile.h"

#include <QDateTime>
#include <QLocale>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace common {
namespace {

QString g_toolLabel;
QString g_logFolder;

const QString kMarker = QString::fromLatin1(kLogLineMarker);
const QString kLogFileName = QStringLiteral("ErrLog.vtxlog");

// The last reason said on the standard error: a log that keeps failing alike is said once.
QString g_saidUnkept;

// A record the log did not take is said where the user who started the program can see it;
// a log folder that does not exist is left unsaid, as the tool works on without one.
void sayUnkept(const platform::PlatformError& e)
{
    if (e.number() == platform::errnum::FileNotFound || e.description() == g_saidUnkept)
        return;
    g_saidUnkept = e.description();
    const QString text = QStringLiteral("%1: the error log takes no record: %2\n").arg(g_toolLabel, e.description());
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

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
    appendErrorLog({errNum, errSource, errDescription, subFunc, className, platform::systemClock().now()});
}

bool appendErrorLog(const ErrorLogEntry& entry)
{
    const QLocale c = QLocale::c();
    const QString lines[] = {
        QLatin1String(kLogLabels[0]) + g_toolLabel,
        QLatin1String(kLogLabels[1]) + entry.className,
        QLatin1String(kLogLabels[2]) + entry.subFunc,
        QLatin1String(kLogLabels[3]) + QString::number(entry.errNum),
        QLatin1String(kLogLabels[4]) + entry.errSource,
        QLatin1String(kLogLabels[5]) + entry.errDescription,
        QLatin1String(kLogLabels[6]) + c.toString(entry.at.date(), QLatin1String(kLogDateFormat)) +
            QStringLiteral(" - ") + c.toString(entry.at.time(), QLatin1String(kLogTimeFormat)),
        QString(53, u'-') + kMarker,
    };
    const QString key = logKey();
    QByteArray record;
    for (const QString& text : lines) {
        record += ScrambleLogLine(text + kMarker, key);
        record += "\r\n";
    }
    try {
        // A handle of its own for every record, so a file that the caller holds open is never
        // touched. Only a regular file is appended to: a named pipe in its place would hold the
        // program until someone read it.
        const platform::PlainFile log(logFilePath(), platform::PlainFile::Mode::AppendOrCreate);
        struct stat st {};
        if (::fstat(log.handle(), &st) != 0)
            throw platform::PlatformError(
                platform::errnum::PathFileAccess, QStringLiteral("ErrorLog"),
                QStringLiteral("Cannot use %1: %2").arg(log.path(), QString::fromLocal8Bit(std::strerror(errno))));
        // One write, so that a record the disk has no room for leaves no part of itself behind to
        // be read as the start of the next one.
        try {
            log.append(record);
        } catch (const platform::PlatformError&) {
            // What part of the record went in is cut back off; a file that cannot be cut either
            // is past helping.
            [[maybe_unused]] const int cut = ::ftruncate(log.handle(), st.st_size);
            throw;
        }
        return true;
    } catch (const platform::PlatformError& e) {
        sayUnkept(e);
        return false;
    }
}

}  // namespace common
