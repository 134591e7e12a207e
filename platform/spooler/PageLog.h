#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// One job's "total" line of the server's page log, in the server's standard format:
//   %p %u %j %T %P %C %{job-billing} %{job-originating-host-name} %{job-name} %{media} %{sides}
// The user, the billing text and the job name are written as the client sent them, blanks and
// all, so the fixed fields are taken from both ends: printer first, then the job id, the
// bracketed date, "total" and the count in one run that must occur once; media and sides last.
struct CupsPageRecord {
    int jobId = 0;
    QString printerName;
    int pages = 0;               // every copy
    std::int64_t writtenAt = 0;  // seconds since 1970, by the server's clock
    std::int64_t offset = 0;     // where the line starts in the log
    QByteArray billingToSides;   // the rest of the line: billing, host, job name, media, sides
};

// The record of one line (without its line end); nullopt for any other line, and for one whose
// free text repeats the run of fixed fields, so that which job it is cannot be told.
std::optional<CupsPageRecord> pageRecordOf(QByteArrayView line, std::int64_t offset = 0);
// The records of the whole lines of a log, in order; `offset` is where the text starts in the log.
std::vector<CupsPageRecord> pageRecordsOf(const QByteArray& log, std::int64_t offset = 0);

// The client host a record names: empty when it names none ("-"), nullopt when free text around
// it leaves more than one reading. The job's name, where known, is matched from the end.
std::optional<QString> pageRecordHost(const CupsPageRecord& record, const QString& jobName = QString());
// Whether the record's free text, before media and sides, ends with the job's name.
bool pageRecordEndsWithName(const CupsPageRecord& record, const QString& jobName);

// How far a reading of the page log has come: what follows `offset` is new. The end of the last
// line read is kept to tell a log begun anew (rotated, truncated) from the same log grown.
struct PageLogMark {
    std::int64_t offset = -1;  // -1: not read yet: the first read only finds where the log ends
    QByteArray last;           // the bytes just before offset
    bool midLine = false;      // offset falls inside a line too long to take: the rest of it is passed over
};

// What one read of the page log brought.
struct PageLogPiece {
    // Whole lines, from `from` on: after the mark, or at the first read the last whole lines
    // before where the log ends (the records of jobs already followed may be among them).
    QByteArray lines;
    std::int64_t from = 0;  // where `lines` start in the log
    bool renewed = false;   // the log was begun anew since the mark: `lines` are from its start
    bool more = false;      // more whole lines wait past these
    PageLogMark next;
};

// Takes what is new after a mark from the log's bytes, fed in order from `start` (0, or a
// position before the mark's tail when the source can seek). Memory stays within two pieces
// whatever the log's size; a line longer than a piece is passed over.
class PageLogTaker {
public:
    static constexpr std::size_t kMaxPiece = std::size_t{4} << 20;
    static constexpr std::size_t kTail = 64;

    explicit PageLogTaker(PageLogMark mark, std::int64_t start = 0);

    // False once it has all it wants.
    bool feed(const char* data, std::size_t size);
    // Whether the log read from `start` turned out not to be the marked one: fed from 0 again.
    bool wantsRestart() const;
    PageLogPiece finish();

private:
    void keepTail(const char* data, std::size_t size);

    PageLogMark m_mark;
    std::int64_t m_start = 0;
    std::int64_t m_pos = 0;
    bool m_checked = false;  // the mark's tail was found where it was
    bool m_differs = false;  // it was not: the log was begun anew
    QByteArray m_seen;       // the bytes where the mark's tail should be
    QByteArray m_head;       // the log's first bytes, for a log begun anew
    QByteArray m_piece;      // after the mark
    std::int64_t m_pieceFrom = 0;
    bool m_skipping = false;  // the rest of a line too long to take
    bool m_full = false;
    // Finding the end (no mark yet): the end of the last whole line and the bytes before it.
    std::int64_t m_lastEnd = 0;
    QByteArray m_window;
    QByteArray m_before;  // the last piece or two of the log
    QByteArray m_latest;
};

}  // namespace platform

namespace platform {

// The page log file a server's cups-files.conf names (its PageLog, else the server's default);
// nullopt when it logs elsewhere (syslog, stderr, a name the server fills in itself).
std::optional<QString> pageLogFileOf(const QByteArray& filesConf);
// The same from a cups-files.conf file; nullopt also when it cannot be read.
std::optional<QString> pageLogFileIn(const QString& filesConf);
// The same from this machine's configuration (under CUPS_SERVERROOT, else /etc/cups).
std::optional<QString> configuredPageLogFile();

// Reads what is new after `mark` from a page log file: nullopt when it cannot be read (a file
// that does not exist yet is an empty log).
std::optional<PageLogPiece> readPageLogFile(const QString& path, const PageLogMark& mark);

}  // namespace platform
