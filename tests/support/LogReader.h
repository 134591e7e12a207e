#pragma once

#include "tools/errlog/ErrorLogFile.h"

#include <QList>
#include <QString>

namespace testsupport {

// One decoded error log record: the texts after each line's label.
using LogRecord = errlog::LogRecord;

// Decodes a whole log with the build's key; splits on the markers, not on line ends. A log that
// cannot be read has no records.
QList<LogRecord> readErrorLog(const QString& path);

}  // namespace testsupport
