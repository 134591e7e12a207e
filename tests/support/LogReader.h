#pragma once

#include <QList>
#include <QString>

namespace testsupport {

// One decoded error log record: the texts after each line's label.
struct LogRecord {
    QString project, className, subFunc, errNum, errSource, errDescription, dateTime;
};

// Decodes a whole log with the build's key; splits on the markers, not on line ends.
QList<LogRecord> readErrorLog(const QString& path);

}  // namespace testsupport
