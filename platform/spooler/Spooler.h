#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// The spooler's level-2 job record, with the fields the programs read.
struct JobInfo2 {
    std::uint32_t JobId = 0;  // the job's key, across all printers
    QString pPrinterName;
    QString pMachineName;  // the client machine that sent the job
    QString pDocument;
    // Absent: the job has no device settings. A spooler that counts every copy in its pages says 1.
    std::optional<std::int16_t> dmCopies;
    std::uint32_t Status = 0;        // JobStatus bits
    std::uint32_t TotalPages = 0;    // pages of one copy (of all, where dmCopies says 1 for more), 0 when not known
    QDateTime Submitted;             // UTC
    std::uint32_t Time = 0;          // milliseconds since the job began printing
    std::uint32_t PagesPrinted = 0;  // pages printed so far, counted as TotalPages are
};

// The job status bits.
namespace JobStatus {
inline constexpr std::uint32_t Paused = 0x1;
inline constexpr std::uint32_t Error = 0x2;
inline constexpr std::uint32_t Deleting = 0x4;
inline constexpr std::uint32_t Spooling = 0x8;
inline constexpr std::uint32_t Printing = 0x10;
inline constexpr std::uint32_t Offline = 0x20;
inline constexpr std::uint32_t PaperOut = 0x40;
inline constexpr std::uint32_t Printed = 0x80;
inline constexpr std::uint32_t Deleted = 0x100;
inline constexpr std::uint32_t BlockedDevq = 0x200;
inline constexpr std::uint32_t UserIntervention = 0x400;
inline constexpr std::uint32_t Restart = 0x800;
inline constexpr std::uint32_t Complete = 0x1000;
inline constexpr std::uint32_t Retained = 0x2000;
inline constexpr std::uint32_t RenderingLocally = 0x4000;
}  // namespace JobStatus

// The machine's print spooler.
class Spooler {
public:
    virtual ~Spooler() = default;

    // The local printers and the user's printer connections, in the spooler's order; empty
    // when they cannot be listed.
    virtual QStringList printerNames() = 0;
    // The printers that have come since printerNames() (each said once, in the order they came).
    virtual QStringList takeAddedPrinters() { return {}; }
    // Takes the state of every queue at once; the jobs() calls that follow are answered from it.
    virtual void beginPoll() = 0;
    // The jobs of one printer in the spooler's order, as of the last beginPoll(); nullopt when
    // the printer cannot be opened or its queue cannot be read.
    virtual std::optional<std::vector<JobInfo2>> jobs(const QString& printer) = 0;
    // The next beginPoll() asks the server at once, whatever the pace its polls keep.
    virtual void askNow() {}
    // Whether a job that has left its queue is still to be shown as finished, or a poll since
    // askNow() has still to have the spooler's whole answer.
    virtual bool settling() const { return false; }
    // Whether the answer to askNow() is still to come: no poll since has had the spooler's whole
    // answer (one that could not reach it has had its answer), or jobs it showed finished are still
    // to leave the next poll's lists.
    virtual bool askPending() const { return false; }
    // What the program may want to record about the spooler since the last call (each said once).
    virtual QStringList takeNotes() { return {}; }
};

}  // namespace platform
