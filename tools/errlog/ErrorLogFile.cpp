#include "tools/errlog/ErrorLogFile.h"

#include "common/ErrorLog.h"

#include <QFile>

namespace errlog {

namespace {

const QString kMarker = QString::fromLatin1(common::kLogLineMarker);

}  // namespace

DecodedLog decodeLog(const QByteArray& bytes)
{
    const QString key = common::logKey();
    // Lines are scrambled one by one from position 1, so a line is found by trying each CR LF
    // until the unscrambled text ends with the marker (scrambled bytes can be 13 or 10 too).
    DecodedLog log;
    qsizetype start = 0;
    qsizetype search = 0;
    while (start < bytes.size()) {
        const qsizetype crlf = bytes.indexOf("\r\n", search);
        if (crlf < 0)
            break;
        const QString text = common::UnscrambleLogLine(bytes.mid(start, crlf - start), key);
        if (text.endsWith(kMarker)) {
            log.lines.append(QString(text).remove(kMarker));
            start = crlf + 2;
            search = start;
        } else {
            search = crlf + 1;
        }
    }
    log.undecodedBytes = bytes.size() - start;
    return log;
}

QList<LogRecord> recordsOf(const QStringList& lines)
{
    QList<LogRecord> records;
    for (qsizetype i = 0; i + 7 < lines.size(); i += 8) {
        const auto after = [&](int line) { return lines[i + line].mid(qsizetype(qstrlen(common::kLogLabels[line]))); };
        records.append({.project = after(0),
                        .className = after(1),
                        .subFunc = after(2),
                        .errNum = after(3),
                        .errSource = after(4),
                        .errDescription = after(5),
                        .dateTime = after(6)});
    }
    return records;
}

std::optional<QByteArray> readLogBytes(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (why)
            *why = f.errorString();
        return std::nullopt;
    }
    return f.readAll();
}

}  // namespace errlog
