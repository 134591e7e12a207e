// The poll: the jobs of every printer into the job table, and the finished-job pass.
#include "agents/printsentry/TForm1.h"

#include "agents/printsentry/PrintCounts.h"
#include "agents/printsentry/PrintSentryLayout.h"
#include "agents/printsentry/PrintSentryTexts.h"

#include "common/ErrorLog.h"
#include "platform/PlatformError.h"

#include <algorithm>
#include <limits>

namespace printsentry {

void TForm1::Timer1Timer()
{
    if (FPrinters.isEmpty()) {
        // The spooler may not have been ready at start.
        if (m_services.clock->monotonicMs() - m_lastPrinterListing < kPrinterRetryMs)
            return;
        takePrinters();
        if (FPrinters.isEmpty())
            return;
    }
    strAllJobsID.clear();
    m_spooler->beginPoll();
    QSet<QString> failed;
    const TPrinterJobCallback callback = [this](const platform::JobInfo2& job) { UpdateJobRow(job); };
    for (const QString& name : std::as_const(FPrinters))
        if (ListPrinterJobs(name, callback) == JobsListed::Failed)
            failed.insert(name);
    countFinishedJobs(failed);
}

JobsListed TForm1::ListPrinterJobs(const QString& PrinterName, const TPrinterJobCallback& Callback)
{
    const auto jobs = m_spooler->jobs(PrinterName);
    if (!jobs)
        return JobsListed::Failed;
    if (jobs->empty())
        return JobsListed::Empty;
    m_listingPrinter = PrinterName;
    for (const platform::JobInfo2& job : *jobs) {
        strAllJobsID += QString::number(job.JobId) + u'*';
        Callback(job);
    }
    return JobsListed::Listed;
}

void TForm1::UpdateJobRow(const platform::JobInfo2& JobInfo)
{
    const auto texts = jobRowTexts(JobInfo);
    const auto found = std::find_if(lv1.begin(), lv1.end(),
                                    [&](const JobRow& row) { return row.Data && row.Data->JobId == JobInfo.JobId; });
    if (found == lv1.end()) {
        JobRow row;
        row.Data = std::make_unique<platform::JobInfo2>(JobInfo);
        row.Caption = texts[0];
        std::copy(texts.begin() + 1, texts.end(), row.SubItems.begin());
        row.printers.insert(m_listingPrinter);
        lv1.push_back(std::move(row));
        return;
    }
    // Only the cells whose text changed are written.
    if (found->Caption != texts[0])
        found->Caption = texts[0];
    for (int i = 0; i < kJobCellCount; ++i)
        if (found->SubItems[i] != texts[i + 1])
            found->SubItems[i] = texts[i + 1];
    found->printers.insert(m_listingPrinter);
}

void TForm1::FreeJobData(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(lv1.size()))
        return;
    lv1[Index].Data.reset();
}

bool TForm1::isListed(const QString& jobId) const
{
    // A whole entry of the list, not a part of one: 2 is not listed by "12*".
    return (u'*' + strAllJobsID).contains(u'*' + jobId + u'*');
}

namespace {

std::int64_t cellNumber(const QString& text)
{
    return readIntegerText(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max())
        .value_or(0);
}

}  // namespace

void TForm1::countFinishedJobs(const QSet<QString>& failedPrinters)
{
    for (int i = 0; i < static_cast<int>(lv1.size());) {
        JobRow& row = lv1[i];
        // A printer that could not be listed may still hold the job: it waits for a poll that can tell.
        if (isListed(row.SubItems[cellJobId]) || row.printers.intersects(failedPrinters)) {
            ++i;
            continue;
        }
        bool done = trimmedText(row.SubItems[cellStatus]).isEmpty();  // never printed: not counted
        if (!done) {
            const std::int64_t pages = jobPages(cellNumber(row.SubItems[cellTotalPages]),
                                                cellNumber(row.SubItems[cellCopies]),
                                                cellNumber(row.SubItems[cellPrintedPages]));
            try {
                done = AddPrintedPages(clientTextOf(row.Caption), QString::number(pages));
            } catch (const platform::PlatformError& e) {
                // The row stays for a later poll; the failure is recorded once.
                if (!row.failureLogged)
                    common::WriteErrorLog(e.number(), e.source(), e.description(), QStringLiteral("Timer1Timer"),
                                          kFormClass);
                row.failureLogged = true;
            }
        }
        if (done) {
            FreeJobData(i);
            lv1.erase(lv1.begin() + i);
        } else {
            ++i;
        }
    }
}

}  // namespace printsentry
