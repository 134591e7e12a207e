/*
 * Turns a spooler's job record into the values of a JobRow. fillJobRow copies the fields and has
 * StatusText spell out the status bits, which looks them up in the StatusWords table. Nothing is
 * kept between calls.
 */
#include "agents/printsentry/JobRows.h"

#include "agents/printsentry/TForm1Texts.h"

#include <array>

namespace printsentry {
namespace {

struct StatusWord {
    std::uint32_t bit;
    QStringView word;
};

// In the order they are written, which is not the order of their bits.
constexpr std::array<StatusWord, 15> StatusWords = {{
    {platform::JobStatus::Error, texts::StatusError},
    {platform::JobStatus::Paused, texts::StatusPaused},
    {platform::JobStatus::Deleting, texts::StatusDeleting},
    {platform::JobStatus::Spooling, texts::StatusSpooling},
    {platform::JobStatus::Printing, texts::StatusPrinting},
    {platform::JobStatus::Offline, texts::StatusOffline},
    {platform::JobStatus::PaperOut, texts::StatusPaperOut},
    {platform::JobStatus::Printed, texts::StatusPrinted},
    {platform::JobStatus::Complete, texts::StatusComplete},
    {platform::JobStatus::Deleted, texts::StatusDeleted},
    {platform::JobStatus::BlockedDevq, texts::StatusBlockedDevq},
    {platform::JobStatus::UserIntervention, texts::StatusUserIntervention},
    {platform::JobStatus::Restart, texts::StatusRestart},
    {platform::JobStatus::Retained, texts::StatusRetained},
    {platform::JobStatus::RenderingLocally, texts::StatusRenderingLocally},
}};

}  // namespace

// Tests every table entry, so several set bits give several words, joined with no separator added
// here. Bits outside the table are ignored, and a status of 0 gives an empty text.
QString StatusText(std::uint32_t status)
{
    QString text;
    for (const StatusWord& w : StatusWords)
        if (status & w.bit)
            text += w.word;
    return text;
}

// Can be called again for the same row: each value is overwritten, none is added up, so the row
// shows the latest record.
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
