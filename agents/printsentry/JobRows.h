#pragma once

#include "platform/spooler/Spooler.h"

#include <QSet>
#include <QString>

#include <cstdint>

namespace printsentry {

// One row of the job table: what the finished-job pass reads of a job.
struct JobRow {
    QString Caption;  // the machine name, as the spooler gives it
    QString status;   // the status words
    std::uint32_t jobId = 0;
    std::int64_t totalPages = 0;
    std::int64_t copies = 1;  // 1 when the job has no device settings
    std::int64_t printedPages = 0;
    QSet<QString> printers;      // every printer that has listed the job
    bool failureLogged = false;  // a failure to count it has been recorded once
};

// The status words of a set of status bits.
QString StatusText(std::uint32_t status);

// Fills the row's values from the job's record (its printers and failure note stay).
void fillJobRow(JobRow& row, const platform::JobInfo2& job);

}  // namespace printsentry
