/*
 * Reads an error log file, decodes it and splits the decoded lines into records.
 */
#include "support/LogReader.h"

namespace testsupport {

QList<LogRecord> readErrorLog(const QString& path)
{
    const std::optional<QByteArray> bytes = errlog::readLogBytes(path);
    return bytes ? errlog::recordsOf(errlog::decodeLog(*bytes).lines) : QList<LogRecord>{};
}

}  // namespace testsupport
