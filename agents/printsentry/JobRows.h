#pragma once

#include "agents/printsentry/PrintSentryLayout.h"

#include "platform/spooler/Spooler.h"

#include <QSet>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace printsentry {

// One row of the job table: the caption (column 1), the further cells and the row's own copy of
// the job record as it was when the row was made. Only the copy's JobId is read.
struct JobRow {
    QString Caption;
    std::array<QString, kJobCellCount> SubItems;
    std::unique_ptr<platform::JobInfo2> Data;
    QSet<QString> printers;       // every printer that has listed the job
    bool failureLogged = false;   // a failure to count it has been recorded once
};

// The status words of a set of status bits.
QString StatusText(std::uint32_t status);

// The caption and cells of a job, in column order.
std::array<QString, kJobColumns.size()> jobRowTexts(const platform::JobInfo2& job);

}  // namespace printsentry
