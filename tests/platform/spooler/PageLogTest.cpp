#include "platform/spooler/PageLog.h"

#include "support/NamedPipe.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace platform;

constexpr std::int64_t k221016 = 1797631816;  // 18 Dec 2026 22:10:16 UTC

TEST(PageLogTest, ARecordsFixedFieldsAreTakenFromBothEndsWhateverTheFreeTextHolds)
{
    const std::optional<QString> ambiguous;
    const struct {
        const char* line;
        const char* jobName;
        int jobId;  // 0: no record
        int pages;
        std::optional<QString> host;
    } cases[] = {
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 doc.ps - -", "", 12, 6, u"PC-07"_qs},
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 doc.ps - -", "doc.ps", 12, 6, u"PC-07"_qs},
        // A name that is not the line's: read as though none were known.
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 doc.ps - -", "other.ps", 12, 6, u"PC-07"_qs},
        {"Office a b 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 doc.ps na_a4 one-sided", "", 12, 6, u"PC-07"_qs},
        {"Office  12 [18/Dec/2026:22:10:16 +0000] total 1 - PC-07 doc.ps - -", "", 12, 1, u"PC-07"_qs},  // no user
        // Blanks in the billing text: which word is the host cannot be told.
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 2 acct 10.0.0.9 PC-Real doc.ps - -", "", 12, 2, ambiguous},
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 2 acct 10.0.0.9 PC-Real doc.ps - -", "doc.ps", 12, 2,
         ambiguous},
        // Blanks in the job name: told apart where the name is known.
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 3 - PC-Real my report.pdf - -", "", 12, 3, ambiguous},
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 3 - PC-Real my report.pdf - -", "my report.pdf", 12, 3,
         u"PC-Real"_qs},
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 3 - PC-Real  - -", "", 12, 3, u"PC-Real"_qs},  // empty name
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 3 - - x.ps - -", "", 12, 3, u""_qs},           // no host
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 3 - PC", "", 12, 3, ambiguous},                // cut short
        {"Office root 12 [18/Dec/2026:23:10:16 +0100] total 6 - PC-07 doc.ps - -", "", 12, 6, u"PC-07"_qs},
        // The run of fixed fields repeated in the user or the job name: which job it is cannot be told.
        {"Office x 5 [18/Dec/2026:22:10:16 +0000] total 9 y 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 d - -", "",
         0, 0, ambiguous},
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 a 5 [18/Dec/2026:22:10:16 +0000] total 9 b - -",
         "", 0, 0, ambiguous},
        {"Office root 13 [18/Dec/2026:22:10:17 +0000] 1 1 - PC-08 x.ps - -", "", 0, 0, ambiguous},  // a page line
        {"Office root 13 [31/Feb/2026:22:10:17 +0000] total 1 - PC-08 x.ps - -", "", 0, 0, ambiguous},
        {"Office root 13 [18/Dez/2026:22:10:17 +0000] total 1 - PC-08 x.ps - -", "", 0, 0, ambiguous},
        {"Office root 0 [18/Dec/2026:22:10:17 +0000] total 1 - PC-08 x.ps - -", "", 0, 0, ambiguous},
        {"Office root 12 [18/Dec/2026:22:10:16 +0000] total 99999999999 - PC-07 doc.ps - -", "", 0, 0, ambiguous},
        {"garbage total 5", "", 0, 0, ambiguous},
        {" root 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 doc.ps - -", "", 0, 0, ambiguous},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.jobName);
        const auto record = pageRecordOf(QByteArrayView(c.line), 40);
        EXPECT_EQ(record.has_value(), c.jobId != 0);
        if (!record)
            continue;
        EXPECT_EQ(record->jobId, c.jobId);
        EXPECT_EQ(record->pages, c.pages);
        EXPECT_EQ(record->printerName, u"Office"_qs);
        EXPECT_EQ(record->writtenAt, k221016);
        EXPECT_EQ(record->offset, 40);
        EXPECT_EQ(pageRecordHost(*record, QString::fromUtf8(c.jobName)), c.host);
    }
}

TEST(PageLogTest, TheRecordsOfALogAreItsWholeLinesWithWhereEachStarts)
{
    const QByteArray first = "Office root 12 [18/Dec/2026:22:10:16 +0000] total 6 - PC-07 doc.ps - -\n";
    const QByteArray log = first + "not a record\n" + "Hall lp 14 [18/Dec/2026:22:10:18 +0000] total 0 - - x.ps - -\n" +
                           "Office root 15 [18/Dec/2026:22:10:19 +0000] total 2 - PC-1 x - -";  // being written
    const auto records = pageRecordsOf(log, 1000);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].jobId, 12);
    EXPECT_EQ(records[0].offset, 1000);
    EXPECT_EQ(records[1].jobId, 14);
    EXPECT_EQ(records[1].printerName, u"Hall"_qs);
    EXPECT_EQ(records[1].offset, 1000 + first.size() + 13);
}

QByteArray line(int id)
{
    return "Office root " + QByteArray::number(id) + " [18/Dec/2026:22:10:16 +0000] total 1 - PC-1 d.ps - -\n";
}

QByteArray lines(int from, int to)
{
    QByteArray text;
    for (int id = from; id <= to; ++id)
        text += line(id);
    return text;
}

// The two ways a log is read: a file read where the mark says, and a stream from its start (HTTP).
struct Source {
    const char* name;
    std::function<PageLogPiece(const QString& path, const PageLogMark&)> read;
};

PageLogPiece fromFile(const QString& path, const PageLogMark& mark)
{
    auto piece = readPageLogFile(path, mark);
    EXPECT_TRUE(piece.has_value());
    return piece.value_or(PageLogPiece());
}

PageLogPiece fromStream(const QString& path, const PageLogMark& mark)
{
    QFile f(path);
    PageLogTaker taker(mark);
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd()) {
            const QByteArray chunk = f.read(7000);  // pieces that cut lines anywhere
            if (!taker.feed(chunk.constData(), std::size_t(chunk.size())))
                break;
        }
    return taker.finish();
}

class PageLogReadTest : public ::testing::TestWithParam<Source> {
protected:
    void write(const QByteArray& text, QIODevice::OpenMode mode = QIODevice::Append)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | mode));
        ASSERT_EQ(f.write(text), text.size());
    }
    std::vector<int> ids(const PageLogPiece& piece)
    {
        std::vector<int> out;
        for (const CupsPageRecord& r : pageRecordsOf(piece.lines, piece.from))
            out.push_back(r.jobId);
        return out;
    }
    PageLogPiece read() { return GetParam().read(path, mark); }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("page_log"));
    PageLogMark mark;
};

TEST_P(PageLogReadTest, EachReadBringsOnlyTheWholeLinesWrittenSinceTheLast)
{
    // No log yet: nothing, from its start.
    PageLogPiece piece = read();
    EXPECT_TRUE(piece.lines.isEmpty());
    EXPECT_EQ(piece.next.offset, 0);

    // The first read finds where the log ends, with the last whole lines before it (a job already
    // followed may have ended just before).
    write(lines(1, 3) + "Office root 4 [18/Dec");
    piece = read();
    EXPECT_EQ(ids(piece), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(piece.from, 0);
    EXPECT_EQ(piece.next.offset, 3 * line(1).size());
    mark = piece.next;

    // The line being written comes once it is whole, with the next ones.
    write("/2026:22:10:16 +0000] total 1 - PC-1 d.ps - -\n" + lines(5, 6));
    piece = read();
    EXPECT_FALSE(piece.renewed);
    EXPECT_EQ(ids(piece), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(piece.from, 3 * line(1).size());
    mark = piece.next;
    EXPECT_TRUE(ids(read()).empty());
    EXPECT_EQ(read().next.offset, mark.offset);

    // Put aside and begun anew, already longer than the old one was: noticed, read from its start.
    ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".O")));
    write(lines(101, 108));
    piece = read();
    EXPECT_TRUE(piece.renewed);
    EXPECT_EQ(piece.from, 0);
    EXPECT_EQ(ids(piece), (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108}));
    mark = piece.next;

    // Emptied in place (truncated), then written again.
    write(line(200), QIODevice::Truncate);
    piece = read();
    EXPECT_TRUE(piece.renewed);
    EXPECT_EQ(ids(piece), std::vector<int>{200});
}

TEST_P(PageLogReadTest, ALargeLogIsReadInBoundedPiecesAndALineLongerThanAPieceIsPassedOver)
{
    write(line(1));
    mark = read().next;
    // More than a piece of new lines: the first piece ends on a whole line and says more follow.
    const int count = int(PageLogTaker::kMaxPiece / std::size_t(line(100000).size())) + 1000;
    write(lines(100000, 100000 + count - 1));
    std::vector<int> got;
    int reads = 0;
    for (bool more = true; more && reads < 10; ++reads) {
        const PageLogPiece piece = read();
        EXPECT_LE(std::size_t(piece.lines.size()), PageLogTaker::kMaxPiece);
        const std::vector<int> some = ids(piece);
        got.insert(got.end(), some.begin(), some.end());
        more = piece.more;
        mark = piece.next;
    }
    EXPECT_EQ(reads, 2);
    ASSERT_EQ(got.size(), std::size_t(count));
    EXPECT_EQ(got.front(), 100000);
    EXPECT_EQ(got.back(), 100000 + count - 1);
    // A first read of it brings no more than a piece of its last lines, from the start of one.
    const PageLogPiece last = GetParam().read(path, PageLogMark());
    EXPECT_LE(std::size_t(last.lines.size()), PageLogTaker::kMaxPiece);
    const std::vector<int> tail = ids(last);
    ASSERT_FALSE(tail.empty());
    EXPECT_EQ(tail.back(), 100000 + count - 1);
    EXPECT_EQ(last.lines.front(), 'O');
    EXPECT_EQ(last.next.offset, last.from + last.lines.size());

    // A job name of more than a piece: that line is passed over, the ones after it are read.
    QByteArray huge = line(7);
    huge.insert(huge.indexOf("d.ps"), QByteArray(qsizetype(PageLogTaker::kMaxPiece) + 10, 'x'));
    write(huge + line(8));
    got.clear();
    for (int i = 0; i < 4; ++i) {
        const PageLogPiece piece = read();
        const std::vector<int> some = ids(piece);
        got.insert(got.end(), some.begin(), some.end());
        mark = piece.next;
    }
    EXPECT_EQ(got, std::vector<int>{8});
}

INSTANTIATE_TEST_SUITE_P(PageLog, PageLogReadTest,
                         ::testing::Values(Source{"File", fromFile}, Source{"Stream", fromStream}),
                         [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.name); });

TEST(PageLogTest, TheLogFileIsWhereTheServersOwnConfigurationPutsIt)
{
    QTemporaryDir dir;
    qputenv("CUPS_SERVERROOT", QFile::encodeName(dir.path()));
    const auto conf = [&](const QByteArray& text) {
        QFile f(dir.filePath(QStringLiteral("cups-files.conf")));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
    };
    EXPECT_EQ(configuredPageLogFile(), std::nullopt);  // no configuration to read
    ASSERT_TRUE(conf("# PageLog /nowhere\nErrorLog /tmp/e\n"));
    EXPECT_EQ(configuredPageLogFile(), u"/var/log/cups/page_log"_qs);
    ASSERT_TRUE(conf("PageLog /srv/cups/page_log\n"));
    EXPECT_EQ(configuredPageLogFile(), u"/srv/cups/page_log"_qs);
    ASSERT_TRUE(conf("PageLog\tsyslog\n"));
    EXPECT_EQ(configuredPageLogFile(), std::nullopt);
    ASSERT_TRUE(conf("PageLog /var/log/cups/%s_log\n"));
    EXPECT_EQ(configuredPageLogFile(), std::nullopt);
    qunsetenv("CUPS_SERVERROOT");
}

// A named pipe in place of the log or of the server's configuration is not waited on: nothing is
// read from it, and the pipe never had to be let go.
TEST(PageLogTest, APipeInPlaceOfTheLogOrItsConfigurationIsNotWaitedOn)
{
    QTemporaryDir dir;
    const testsupport::NamedPipe log(dir.filePath(QStringLiteral("page_log")));
    const testsupport::NamedPipe conf(dir.filePath(QStringLiteral("cups-files.conf")));
    ASSERT_TRUE(log.made() && conf.made());
    EXPECT_EQ(readPageLogFile(dir.filePath(QStringLiteral("page_log")), PageLogMark()), std::nullopt);
    EXPECT_EQ(pageLogFileIn(dir.filePath(QStringLiteral("cups-files.conf"))), std::nullopt);
    EXPECT_FALSE(log.released());
    EXPECT_FALSE(conf.released());
}

}  // namespace
