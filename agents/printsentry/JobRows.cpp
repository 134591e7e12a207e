#include "agents/printsentry/JobRows.h"

#include "agents/printsentry/TForm1Texts.h"

namespace printsentry {

QString StatusText(std::uint32_t status)
{
    QString text;
    for (const texts::StatusWord& w : texts::StatusWords)
        if (status & w.bit)
            text += w.word;
    return text;
}

void fillJobRow(JobRow& row, const platform::JobInfo2& job)
{
    row.Caption = job.pMachineName;
    row.status = StatusText(job.Status);
    row.jobId = job.JobId;
    row.totalPages = job.TotalPages;
    row.copies = job.dmCopies.value_or(1);
    row.printedPages = job.PagesPrinted;
}

}  // namespace printsentry
