#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reads an error log back: the tests check records with it and tools/read-log.sh shows them.
namespace errlog {

// A log's lines as written, without their line markers, and what is left after the last line
// that decoded (a record cut short, bytes of something else).
struct DecodedLog {
    QStringList lines;
    qsizetype undecodedBytes = 0;
};

// One record: the texts after each line's label.
struct LogRecord {
    QString project, className, subFunc, errNum, errSource, errDescription, dateTime;
};

// Decodes a whole log with the build's key; splits on the markers, not on line ends.
DecodedLog decodeLog(const QByteArray& bytes);

// The records of decoded lines, eight lines each.
QList<LogRecord> recordsOf(const QStringList& lines);

// The log file's bytes, or nothing where it cannot be read.
std::optional<QByteArray> readLogBytes(const QString& path, QString* why = nullptr);

}  // namespace errlog
