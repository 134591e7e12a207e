#pragma once

#include "agents/printsentry/HostNames.h"
#include "agents/printsentry/JobRows.h"
#include "agents/printsentry/PrintCounts.h"

#include "platform/spooler/Spooler.h"
#include "platform/win/Clock.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QTimer;

namespace platform {
class InstanceLock;
}

namespace printsentry {

// What the form needs from outside, passed in so tests can stand in for each.
struct TForm1Services {
    platform::Spooler* spooler = nullptr;  // default: the CUPS spooler
    const platform::Clock* clock = &platform::systemClock();
    QStringList arguments;     // the program's, its name first
    QString appFolder;         // default: appPath()
    HostNames::Lookup lookup;  // default: HostNameFromIP
    // What bounds and paces the last polls at the end: real time, whatever clock the polls read.
    const platform::Clock* waitClock = &platform::systemClock();
    std::function<void(int ms)> sleep;  // default: QThread::msleep
};

// The launch token the server passes as the first argument (a build setting).
QString LaunchToken();

// The result of listing one printer's jobs.
enum class JobsListed { Listed, Empty, Failed };

// The program's only form, never shown: it polls the print queues and counts finished jobs.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    using TPrinterJobCallback = std::function<void(const platform::JobInfo2& JobInfo)>;

    explicit TForm1(TForm1Services services = {});
    ~TForm1() override;

    // Components.
    std::vector<JobRow> lv1;  // the job table, rows in the order they were added
    QTimer* Timer1 = nullptr;
    QTimer* tmrCheckForEnd = nullptr;

    // Handlers.
    void FormCreate();
    void FormDestroy();
    void tmrCheckForEndTimer();
    void Timer1Timer();
    void ApplicationEvents1Exception(const std::exception& E);

    JobsListed ListPrinterJobs(const QString& PrinterName, const TPrinterJobCallback& Callback);
    // False while the client's name is still being looked up: the job waits for a later poll.
    bool AddPrintedPages(const QString& machine, std::int64_t pages);

    // Whether the end of the message loop has been asked for (start-up refused, or the end signal).
    bool endRequested() const { return m_endRequested; }
    const QStringList& printers() const { return FPrinters; }
    const QSet<std::uint32_t>& allJobIds() const { return strAllJobsID; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateJobRow(const platform::JobInfo2& JobInfo, const QString& printer);

    void requestEnd();
    // Before the end: what the server has finished by now is counted, if it can be within about a second.
    void lastPolls();
    void takePrinters();
    void recordSpoolerNotes();
    // The finished-job pass: counts and removes every row whose job no queue lists.
    void countFinishedJobs(const QSet<QString>& failedPrinters);
    QString countsFilePath() const;
    // Runs a handler; what escapes it goes to the application's exception handler.
    template <class F>
    void handled(F&& f);

    // Fields.
    QStringList FPrinters;
    QSet<std::uint32_t> strAllJobsID;

    TForm1Services m_services;
    std::unique_ptr<platform::Spooler> m_ownSpooler;
    platform::Spooler* m_spooler = nullptr;
    HostNames m_hostNames;
    CountsFile m_counts;
    std::unique_ptr<platform::InstanceLock> m_instanceLock;  // held until the process ends
    std::int64_t m_lastPrinterListing = 0;
    bool m_namelessLogged = false;    // recorded once per run
    bool m_finishedRowsWait = false;  // the last finished-job pass left a finished job for a later poll
    bool m_endRequested = false;
    bool m_destroyed = false;
};

}  // namespace printsentry
