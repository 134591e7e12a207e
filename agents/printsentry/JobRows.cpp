#include "agents/printsentry/JobRows.h"

#include "agents/printsentry/PrintSentryTexts.h"

#include <QLocale>

namespace printsentry {

QString StatusText(std::uint32_t status)
{
    QString text;
    for (const StatusWord& w : kStatusWords)
        if (status & w.bit)
            text += QLatin1String(w.word);
    return text;
}

std::array<QString, kJobColumns.size()> jobRowTexts(const platform::JobInfo2& job)
{
    // The date and time of submission stay in UTC, as the spooler gives them.
    const QLocale locale = QLocale::system();
    std::array<QString, kJobColumns.size()> texts;
    texts[0] = job.pMachineName;
    QString* cells = texts.data() + 1;
    cells[cellPrinterName] = job.pPrinterName;
    cells[cellDocumentName] = job.pDocument;
    cells[cellTotalPages] = QString::number(job.TotalPages);
    cells[cellCopies] = job.dmCopies ? QString::number(*job.dmCopies) : QStringLiteral("1");
    cells[cellPrintedPages] = QString::number(job.PagesPrinted);
    cells[cellStatus] = StatusText(job.Status);
    cells[cellDate] = locale.toString(job.Submitted.date(), QLocale::ShortFormat);
    cells[cellTime] = locale.toString(job.Submitted.time(), QLocale::LongFormat);
    cells[cellJobId] = QString::number(job.JobId);
    cells[cellElapsedTime] = QString::number(job.Time);
    return texts;
}

}  // namespace printsentry
