// The poll: the jobs of every printer into the job table, and the finished-job pass.
#include "agents/printsentry/TForm1.h"

#include "agents/printsentry/PrintCounts.h"
#include "agents/printsentry/TForm1Layout.h"
#include "agents/printsentry/TForm1Texts.h"

#include "common/ErrorLog.h"
#include "common/Trim.h"
#include "platform/PlatformError.h"

#include <algorithm>

namespace printsentry {

void TForm1::Timer1Timer()
{
    if (FPrinters.isEmpty()) {
        // The spooler may not have been ready at start.
        if (m_services.clock->monotonicMs() - m_lastPrinterListing < layout::PrinterRetryMs)
            return;
        takePrinters();
        if (FPrinters.isEmpty())
            return;
    }
    strAllJobsID.clear();
    m_spooler->beginPoll();
    recordSpoolerNotes();
    // A printer added since start is polled from this poll on, after the others.
    for (const QString& name : m_spooler->takeAddedPrinters())
        if (!FPrinters.contains(name, Qt::CaseInsensitive))
            FPrinters.append(name);
    QSet<QString> failed;
    for (const QString& name : std::as_const(FPrinters)) {
        const TPrinterJobCallback callback = [this, &name](const platform::JobInfo2& job) { UpdateJobRow(job, name); };
        if (ListPrinterJobs(name, callback) == JobsListed::Failed)
            failed.insert(name);
    }
    countFinishedJobs(failed);
}

void TForm1::recordSpoolerNotes()
{
    for (const QString& note : m_spooler->takeNotes())
        common::WriteErrorLog(platform::errnum::Fail, texts::LogTool.toString(), note, QStringLiteral("Timer1Timer"),
                              texts::FormClass.toString());
}

JobsListed TForm1::ListPrinterJobs(const QString& PrinterName, const TPrinterJobCallback& Callback)
{
    const auto jobs = m_spooler->jobs(PrinterName);
    if (!jobs)
        return JobsListed::Failed;
    if (jobs->empty())
        return JobsListed::Empty;
    for (const platform::JobInfo2& job : *jobs) {
        strAllJobsID.insert(job.JobId);
        Callback(job);
    }
    return JobsListed::Listed;
}

void TForm1::UpdateJobRow(const platform::JobInfo2& JobInfo, const QString& printer)
{
    auto found = std::find_if(lv1.begin(), lv1.end(), [&](const JobRow& row) { return row.jobId == JobInfo.JobId; });
    if (found == lv1.end()) {
        lv1.emplace_back();
        found = lv1.end() - 1;
    }
    fillJobRow(*found, JobInfo);
    found->printers.insert(printer);
}

void TForm1::countFinishedJobs(const QSet<QString>& failedPrinters)
{
    m_finishedRowsWait = false;
    for (auto it = lv1.begin(); it != lv1.end();) {
        JobRow& row = *it;
        // A printer that could not be listed may still hold the job: it waits for a poll that can tell.
        if (strAllJobsID.contains(row.jobId) || row.printers.intersects(failedPrinters)) {
            ++it;
            continue;
        }
        bool done = common::trimControl(row.status).isEmpty();  // never printed: not counted
        if (!done) {
            try {
                done =
                    AddPrintedPages(clientTextOf(row.Caption), jobPages(row.totalPages, row.copies, row.printedPages));
            } catch (const platform::PlatformError& e) {
                // The row stays for a later poll; the failure is recorded once.
                if (!row.failureLogged)
                    common::WriteErrorLog(e.number(), e.source(), e.description(), QStringLiteral("Timer1Timer"),
                                          texts::FormClass.toString());
                row.failureLogged = true;
            }
        }
        m_finishedRowsWait = m_finishedRowsWait || !done;
        it = done ? lv1.erase(it) : it + 1;
    }
}

}  // namespace printsentry
