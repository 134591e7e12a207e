#pragma once

#include "platform/spooler/PageLog.h"
#include "platform/spooler/Spooler.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The IPP job states.
namespace IppJobState {
inline constexpr int Pending = 3;
inline constexpr int Held = 4;
inline constexpr int Processing = 5;
inline constexpr int Stopped = 6;
inline constexpr int Canceled = 7;
inline constexpr int Aborted = 8;
inline constexpr int Completed = 9;
}  // namespace IppJobState

// The attributes of one job as the print server reports them.
struct CupsJob {
    int id = 0;                     // job-id
    QString printerUri;             // job-printer-uri
    QString host;                   // job-originating-host-name
    QString name;                   // job-name
    std::optional<int> copies;      // copies
    int state = 0;                  // job-state
    QStringList reasons;            // job-state-reasons
    int impressionsCompleted = 0;   // job-impressions-completed: every copy
    std::int64_t createdAt = 0;     // time-at-creation, seconds since 1970 (UTC)
    std::int64_t processingAt = 0;  // time-at-processing, 0 when not yet
    std::int64_t completedAt = 0;   // time-at-completed, 0 when not yet
};

// The queue name at the end of a printer or class URI.
QString printerNameOfUri(const QString& uri);
// A client host as the server writes it, "[v1.fd00::2]" for an IPv6 address, as a plain name or address.
QString hostOfOriginatingName(const QString& host);

// The job record of a job, at nowSecs (seconds since 1970) for the time it has been printing:
//  - status: incoming (job-incoming) SPOOLING; pending nothing; held PAUSED; processing
//    PRINTING; stopped ERROR; completed PRINTED|COMPLETE; canceled DELETED, aborted
//    ERROR|DELETED, each with PRINTED once a page was printed. A job that never began
//    processing carries no bit once it has been canceled or aborted: it never reached the printer.
//  - printed pages: job-impressions-completed, the server's own count, which holds every copy, as
//    it is (a job cut short inside a copy is billed what came out). Total pages are the same count:
//    the length a client declares (job-impressions) is its claim, never checked by the server, and
//    is not believed.
//  - copies: 1 where the server names the copies (they are in the pages already, so that copies x
//    pages is the server's count), absent where it names none.
//  - machine name: the originating host, an IPv6 address without the server's brackets;
//    submitted: time-at-creation in UTC; time: since time-at-processing, up to time-at-completed
//    once there is one.
JobInfo2 jobInfoOf(const CupsJob& job, std::int64_t nowSecs);

// One event of a job or printer, as a subscription delivers it.
struct CupsEvent {
    int sequence = 0;              // notify-sequence-number
    QString kind;                  // notify-subscribed-event: "job-completed", "printer-added"
    int jobId = 0;                 // notify-job-id
    QString printerName;           // printer-name
    QString name;                  // job-name
    int state = 0;                 // job-state
    int impressionsCompleted = 0;  // job-impressions-completed: every copy, as counted so far
    std::int64_t at = 0;           // printer-up-time: when, by the server's clock (seconds since 1970)
};

// A subscription asked for.
struct CupsSubscription {
    enum Status { Made, Refused, Unreachable };
    Status status = Unreachable;
    int id = 0;
};

// The events of a subscription from a sequence number on.
struct CupsNotifications {
    // Gone: the server no longer knows the subscription; Refused: it will not show its events.
    enum Status { Read, Gone, Refused, Unreachable };
    Status status = Unreachable;
    std::vector<CupsEvent> events;  // in order
};

// The answer to a renewal of a subscription's lease. Gone only where the server says it has no such
// subscription: a server that refuses the renewal otherwise (busy, not allowed) may still keep it.
enum class CupsRenewal { Renewed, Gone, Unreachable };

// The answer to a question after one job.
struct CupsJobAnswer {
    // NotFound: the server no longer knows the job; Refused: it will not say (not allowed, or a
    // login a hidden program cannot give), which tells nothing of the job.
    enum Status { Found, NotFound, Refused, Unreachable };
    Status status = Unreachable;
    CupsJob job;  // when found
};

// What a server configuration (cupsd.conf) says of the finished jobs it keeps: true where it
// keeps them (PreserveJobHistory Yes, its default), false where it forgets them at once (No, or a
// time of 0); nullopt where it keeps them for a time only, which says neither.
std::optional<bool> keepsJobHistory(const QByteArray& configuration);

// A read of the server's page log.
struct CupsPageLogRead {
    // Refused: never readable by this user.
    enum Status { Read, Refused, Unreachable };
    Status status = Unreachable;
    PageLogPiece piece;
};

// The requests the spooler makes of the print server; each answers nullopt when the server
// cannot be reached or refuses.
class CupsRequests {
public:
    virtual ~CupsRequests() = default;
    virtual std::optional<QStringList> printers() = 0;                // every printer and class
    virtual std::optional<std::vector<CupsJob>> activeJobs() = 0;     // not-completed jobs of all queues
    virtual std::optional<std::vector<CupsJob>> completedJobs() = 0;  // the finished jobs the server keeps
    // One job's attributes.
    virtual CupsJobAnswer job(int id) = 0;
    // A pull subscription to the job events of every queue and to new printers, for leaseSeconds.
    virtual CupsSubscription subscribe(int leaseSeconds) = 0;
    virtual CupsRenewal renew(int id, int leaseSeconds) = 0;
    // The lease the server granted, in seconds (0: without end); nullopt when it does not say.
    virtual std::optional<int> lease(int id) = 0;
    virtual CupsNotifications notifications(int id, int fromSequence) = 0;
    virtual void unsubscribe(int id) = 0;
    // The server's page log after `mark`: its own record of every job's pages and client even where
    // it keeps no history (empty while there is none). Read from the file where the server is on
    // this machine and its file is readable, else over HTTP.
    virtual CupsPageLogRead pageLog(const PageLogMark& mark) = 0;
    // The server's own configuration file, where this user may read it; nullopt otherwise.
    virtual std::optional<QByteArray> configuration() { return std::nullopt; }
};

// The requests over IPP to the server the environment names (CUPS_SERVER, client.conf), as
// the current user, on one connection kept open between requests.
std::unique_ptr<CupsRequests> makeIppRequests();

}  // namespace platform
