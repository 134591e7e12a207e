#include "platform/spooler/PageLog.h"

#include "platform/PlatformError.h"
#include "platform/win/PlainFile.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr qsizetype kMaxConfiguration = qsizetype{1} << 20;

// The job id, the date in its brackets, "total" and the count: one run, blank on both sides.
const QRegularExpression& fixedRun()
{
    static const QRegularExpression run(QStringLiteral(
        " (\\d{1,9}) \\[(\\d\\d)/([A-Z][a-z]{2})/(\\d{4}):(\\d\\d):(\\d\\d):(\\d\\d) ([+-])(\\d\\d)(\\d\\d)\\] total (\\d{1,9}) "));
    return run;
}

int monthOf(QStringView name)
{
    static constexpr std::array<const char16_t*, 12> kMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    for (std::size_t i = 0; i < kMonths.size(); ++i)
        if (name == QStringView(kMonths[i]))
            return int(i) + 1;
    return 0;
}

}  // namespace

std::optional<CupsPageRecord> pageRecordOf(QByteArrayView line, std::int64_t offset)
{
    const qsizetype printerEnd = line.indexOf(' ');
    if (printerEnd <= 0)
        return std::nullopt;
    // Latin-1 keeps one character per byte, so positions are the line's own.
    const QString text = QString::fromLatin1(line);
    auto runs = fixedRun().globalMatch(text, printerEnd);
    if (!runs.hasNext())
        return std::nullopt;
    const QRegularExpressionMatch run = runs.next();
    if (runs.hasNext())
        return std::nullopt;  // the user, the billing text or the job name repeats it
    const int month = monthOf(run.capturedView(3));
    const QDate date(run.capturedView(4).toInt(), month, run.capturedView(2).toInt());
    const QTime time(run.capturedView(5).toInt(), run.capturedView(6).toInt(), run.capturedView(7).toInt());
    if (month == 0 || !date.isValid() || !time.isValid())
        return std::nullopt;
    const int zone = (run.capturedView(9).toInt() * 60 + run.capturedView(10).toInt()) * 60;

    CupsPageRecord r;
    r.jobId = run.capturedView(1).toInt();
    r.pages = run.capturedView(11).toInt();
    if (r.jobId <= 0)
        return std::nullopt;
    r.writtenAt = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - (run.capturedView(8) == u"-" ? -zone : zone);
    r.printerName = QString::fromUtf8(line.first(printerEnd));
    r.offset = offset;
    r.billingToSides = line.sliced(run.capturedEnd()).toByteArray();
    return r;
}

std::vector<CupsPageRecord> pageRecordsOf(const QByteArray& log, std::int64_t offset)
{
    std::vector<CupsPageRecord> records;
    qsizetype at = 0;
    for (qsizetype end = log.indexOf('\n'); end >= 0; at = end + 1, end = log.indexOf('\n', at))
        if (auto r = pageRecordOf(QByteArrayView(log).sliced(at, end - at), offset + at))
            records.push_back(std::move(*r));
    return records;
}

namespace {

// The fields of a record's free text: billing, host and job name, media and sides left off.
QList<QByteArray> freeFieldsOf(const CupsPageRecord& record)
{
    QList<QByteArray> fields = record.billingToSides.split(' ');
    fields.resize(std::max<qsizetype>(0, fields.size() - 2));
    return fields;
}

// The fields before the job's name, matched from the end; nullopt where they do not end with it.
std::optional<QList<QByteArray>> fieldsBeforeName(const QList<QByteArray>& fields, const QString& jobName)
{
    const QByteArray name = jobName.toUtf8();
    const qsizetype words = name.count(' ') + 1;
    if (fields.size() < words || fields.mid(fields.size() - words).join(' ') != name)
        return std::nullopt;
    return fields.first(fields.size() - words);
}

}  // namespace

std::optional<QString> pageRecordHost(const CupsPageRecord& record, const QString& jobName)
{
    // billing host name media sides: media and sides are keywords, the billing text and the name free.
    const QList<QByteArray> fields = freeFieldsOf(record);
    if (fields.size() < 3)
        return std::nullopt;
    const auto hostOf = [](const QByteArray& host) { return host == "-" ? QString() : QString::fromUtf8(host); };
    if (!jobName.isEmpty()) {
        const auto before = fieldsBeforeName(fields, jobName);
        if (before && before->size() >= 2) {
            if (before->size() == 2)
                return hostOf((*before)[1]);
            return std::nullopt;  // blanks in the billing text or in the host: either could hold them
        }
    }
    if (fields.size() == 3)
        return hostOf(fields[1]);
    return std::nullopt;
}

bool pageRecordEndsWithName(const CupsPageRecord& record, const QString& jobName)
{
    return fieldsBeforeName(freeFieldsOf(record), jobName).has_value();
}

PageLogTaker::PageLogTaker(PageLogMark mark, std::int64_t start) : m_mark(std::move(mark)), m_start(start), m_pos(start)
{
    if (m_mark.last.size() > m_mark.offset)
        m_mark.last.clear();
    m_pieceFrom = m_mark.offset;
    m_skipping = m_mark.midLine;
}

bool PageLogTaker::wantsRestart() const
{
    if (m_mark.offset < 0)
        return m_start > 0 && m_lastEnd == 0;  // no line ends in the part read: the whole log is needed
    return m_differs && m_start > 0;
}

void PageLogTaker::keepTail(const char* data, std::size_t size)
{
    const QByteArrayView chunk(data, qsizetype(size));
    const qsizetype nl = chunk.lastIndexOf('\n');
    if (nl >= 0) {
        m_lastEnd = m_pos + nl + 1;
        m_seen = (m_window + chunk.first(nl + 1).toByteArray()).right(qsizetype(kTail));
    }
    m_window = (m_window + chunk.toByteArray()).right(qsizetype(kTail));
}

bool PageLogTaker::feed(const char* data, std::size_t size)
{
    if (m_mark.offset < 0) {
        keepTail(data, size);
        m_pos += std::int64_t(size);
        m_latest.append(data, qsizetype(size));
        if (std::size_t(m_latest.size()) >= kMaxPiece)
            m_before = std::exchange(m_latest, QByteArray());
        return true;
    }
    const std::int64_t begin = m_pos;
    const std::int64_t end = begin + std::int64_t(size);
    m_pos = end;
    if (begin == 0 || (!m_head.isEmpty() && std::int64_t(m_head.size()) == begin)) {
        // Kept in case the mark turns out to belong to another log.
        if (std::size_t(m_head.size()) < kMaxPiece)
            m_head.append(data, qsizetype(std::min(size, kMaxPiece - std::size_t(m_head.size()))));
    }
    const std::int64_t tailFrom = m_mark.offset - m_mark.last.size();
    if (!m_checked && !m_differs) {
        const std::int64_t from = std::max(begin, tailFrom);
        const std::int64_t to = std::min(end, m_mark.offset);
        if (from < to)
            m_seen.append(data + (from - begin), qsizetype(to - from));
        if (end >= m_mark.offset) {
            m_checked = m_seen == m_mark.last;
            m_differs = !m_checked;
        }
    }
    if (m_differs)
        return std::size_t(m_head.size()) < kMaxPiece && !m_head.isEmpty();
    if (!m_checked || end <= m_mark.offset)
        return true;
    qsizetype at = qsizetype(std::max<std::int64_t>(0, m_mark.offset - begin));
    if (m_skipping) {
        const qsizetype nl = QByteArrayView(data, qsizetype(size)).indexOf('\n', at);
        if (nl < 0) {
            m_pieceFrom = end;
            return true;
        }
        m_skipping = false;
        m_pieceFrom = begin + nl + 1;
        at = nl + 1;
    }
    const std::size_t room = kMaxPiece - std::size_t(m_piece.size());
    const std::size_t take = std::min(size - std::size_t(at), room);
    m_piece.append(data + at, qsizetype(take));
    m_full = std::size_t(m_piece.size()) >= kMaxPiece;
    return !m_full;
}

PageLogPiece PageLogTaker::finish()
{
    PageLogPiece piece;
    if (m_mark.offset < 0) {
        // The last piece of whole lines before the end.
        QByteArray tail = m_before + m_latest;
        const std::int64_t tailFrom = m_pos - tail.size();
        tail.truncate(qsizetype(std::max<std::int64_t>(0, m_lastEnd - tailFrom)));
        qsizetype cut = std::max<qsizetype>(0, tail.size() - qsizetype(kMaxPiece));
        if (tailFrom + cut > 0)
            cut = tail.indexOf('\n', std::max<qsizetype>(0, cut - 1)) + 1;  // from the start of a line
        piece.lines = tail.mid(cut);
        piece.from = tailFrom + cut;
        piece.next = {m_lastEnd, m_seen, false};
        return piece;
    }
    if (!m_checked && !m_differs)
        m_differs = true;  // shorter than the mark: begun anew
    const QByteArray& data = m_differs ? m_head : m_piece;
    piece.renewed = m_differs;
    piece.from = m_differs ? 0 : m_pieceFrom;
    const qsizetype whole = data.lastIndexOf('\n') + 1;
    piece.lines = data.left(whole);
    const bool full = std::size_t(data.size()) >= kMaxPiece;
    piece.more = full;
    const bool fromMark = !m_differs && piece.from == m_mark.offset;
    if (whole == 0 && full)  // one line fills the piece: passed over, to its end
        piece.next = {piece.from + data.size(), data.right(qsizetype(kTail)), true};
    else if (whole == 0)
        piece.next = fromMark ? m_mark : PageLogMark{piece.from, QByteArray(), m_skipping};
    else
        piece.next = {piece.from + whole,
                      ((fromMark ? m_mark.last : QByteArray()) + piece.lines).right(qsizetype(kTail)), false};
    return piece;
}

std::optional<QString> pageLogFileOf(const QByteArray& filesConf)
{
    QString path = QStringLiteral("/var/log/cups/page_log");
    for (const QByteArray& raw : filesConf.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.size() > 8 && line.startsWith("PageLog") && (line[7] == ' ' || line[7] == '\t'))
            path = QString::fromUtf8(line.mid(8).trimmed());
    }
    // Only a plain file: "syslog", "stderr" and names the server fills in itself are not ours to read.
    if (!path.startsWith(u'/') || path.contains(u'%'))
        return std::nullopt;
    return path;
}

std::optional<QString> pageLogFileIn(const QString& filesConf)
{
    try {
        return pageLogFileOf(readPlainFile(filesConf, kMaxConfiguration));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
}

std::optional<QString> configuredPageLogFile()
{
    return pageLogFileIn(qEnvironmentVariable("CUPS_SERVERROOT", QStringLiteral("/etc/cups")) +
                         QStringLiteral("/cups-files.conf"));
}

std::optional<PageLogPiece> readPageLogFile(const QString& path, const PageLogMark& mark)
{
    // Opened as every file the program did not make: whatever else stands at the name is refused
    // without waiting for it.
    std::optional<PlainFile> file;
    try {
        file.emplace(path, PlainFile::Mode::Read);
    } catch (const PlatformError& e) {
        if (e.number() != errnum::FileNotFound)
            return std::nullopt;
        return PageLogTaker(mark).finish();
    }
    const int fd = file->handle();
    struct stat st {};
    std::optional<PageLogPiece> piece;
    if (::fstat(fd, &st) == 0) {
        const std::int64_t size = st.st_size;
        // Only the mark's tail and what follows it are read; the end alone at the first read.
        std::int64_t start = 0;
        if (mark.offset < 0)
            start = std::max<std::int64_t>(0, size - std::int64_t(PageLogTaker::kMaxPiece));
        else if (mark.offset <= size)
            start = std::max<std::int64_t>(0, mark.offset - mark.last.size());
        for (int round = 0; round < 2 && !piece; ++round) {
            PageLogTaker taker(mark, start);
            static thread_local char buffer[65536];
            std::int64_t at = start;
            bool failed = false;
            for (;;) {
                const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    failed = true;
                if (n <= 0 || !taker.feed(buffer, std::size_t(n)))
                    break;
                at += n;
            }
            if (failed)
                break;
            if (taker.wantsRestart() && start > 0) {
                start = 0;
                continue;
            }
            piece = taker.finish();
        }
    }
    return piece;
}

}  // namespace platform
