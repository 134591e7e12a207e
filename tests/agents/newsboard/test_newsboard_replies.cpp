// The news list after a refresh against hostile and odd servers: every reply either shows all of
// its records or shows the failure and no record, and none of them makes the program grow.
#include "agents/newsboard/StringGrid.h"
#include "agents/newsboard/frmMain.h"
#include "agents/newsboard/frmMainLayout.h"

#include "FramedBodyServer.h"
#include "support/Eventually.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace newsboard;
using Framing = FramedBodyServer::Framing;
using Coding = FramedBodyServer::Coding;
using Reply = FramedBodyServer::Reply;

// Starts a local server for each case that frames, compresses, cuts, pads or floods its reply as
// the case says, lets a real main window fetch it with FillNews, and then reads the window's grid
// and status text. An accepted reply must fill the grid with all the titles; a refused one must
// leave it disabled and without records, with the expected text in the status. Memory is measured
// through /proc around the fetch, so the peak is reset before each one. At the end the server must
// have finished, which shows that the client let the connection go.
class SilentBeeps : public platform::BeepSink {
public:
    void messageBeep(std::uint32_t) override {}
};

// A field of /proc/self/status in KiB (VmRSS, VmHWM), or -1.
qint64 statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    qint64 value = -1;
    // Each turn reads the first word of a line, such as "VmRSS:", and skips the rest of that line
    // unless it is the wanted field. The colon is part of the word, so a longer field name with
    // the same beginning does not match.
    while (status >> name) {
        if (name == field + ':' && status >> value)
            return value;
        status.ignore(4096, '\n');
    }
    // Reached when the file cannot be opened, the field is absent or its value is not a number.
    return -1;
}

// Starts the peak resident memory (VmHWM) afresh from what is resident now.
bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    // On Linux, writing 5 to clear_refs sets the peak back to the present resident size. Without
    // it, VmHWM would keep the highest value of the whole process, earlier cases included.
    clear << "5";
    // The text may sit in the stream's buffer until the close, so a refused write is certain to
    // show only afterwards. A failed open sets the same flag.
    clear.close();
    return !clear.fail();
}

// Newsboard titles are Persian, so the body also proves that UTF-8 survives the transfer. These
// globals are initialised in the order they are written: Titles has to precede Body, and Body the
// lengths taken from it.
const QStringList Titles = {QStringLiteral("خبر اول"), QStringLiteral("خبر دوم"), QStringLiteral("خبر سوم")};

// The news reply the servers send: three records, each title one of the Titles.
QByteArray newsBody()
{
    QString reply = QStringLiteral("OK");
    // The first arg fills every %1 of a record and the second its %2. Record 2 thus gets the date
    // 1405/09/22, the time 10:32 and the second title.
    for (int i = 0; i < Titles.size(); ++i)
        reply += QStringLiteral("|*|%1[|]x[|]-1[|]%2[|]https://example.com/%1[|]1405/09/2%1[|]10:3%1[|]e7[|]e8")
                     .arg(i + 1)
                     .arg(Titles[i]);
    return reply.toUtf8().toBase64();
}

const QByteArray Body = newsBody();
// The two bytes of OK and three records of 84 bytes make 254 bytes, which base64 turns into 85
// groups of four, or 340 characters.
const qint64 Length = Body.size();
// A cut that leaves whole base64 groups with two whole records in them: read as complete, it
// would show two rows of news.
const qint64 Cut = Length * 2 / 3 / 4 * 4;
const QByteArray LengthText = QByteArray::number(Length);
// With a body of 340 characters the cut is 224: 340 * 2 / 3 gives 226, and dividing and
// multiplying by 4 rounds that down to a whole group. A client that believed this length would
// decode the text without an error, so only the titles and the status reveal the mistake.
const QByteArray CutText = QByteArray::number(Cut);
// This is 64 times the 1048576 bytes that a reply may have, so a client that gathers the body
// before checking its size exceeds the memory bound clearly.
constexpr qint64 Huge = qint64{64} * 1024 * 1024;
// Far below what gathering a 64 MiB body takes, far above what reading to the bound does.
constexpr qint64 PeakGrowthBoundKiB = qint64{16} * 1024;

// What the list shows: every record, or the failure (its text, or the text's beginning) and none.
struct Shown {
    bool allRows = false;
    // May hold %1 where the server's host and port belong; the test fills it in once the server
    // runs.
    QString failure = {};
    bool failurePrefix = false;
};
const Shown AllRows{true};
Shown failed(const QString& text, bool prefix = false)
{
    return Shown{false, text, prefix};
}

// Covers three questions for each reply: where the body ends, whether it is whole, and whether it
// stays within the bounds. A cut or misread body must never appear as a shorter list of news.
TEST(NewsReplies, EachReplyShowsAllItsRecordsOrItsFailureAndNone)
{
    struct Case {
        const char* name;
        Reply reply;
        Shown shown;
        // Limits the whole reply and not just a silence. In the trickle case, 340 bytes at 200 ms
        // each would take 68 seconds without a pause near the 2000 ms set there, and the fetch
        // must still fail.
        int readTimeoutMs = 10000;
    };
    // Used both for a cut after which the connection closes normally and for one made by a reset.
    // For a close-delimited body only the reset is an error, since a normal close is how such a
    // body ends.
    const QString closed = QStringLiteral("The connection to %1 was closed before the reply was complete.");
    // The bound applies to the unpacked size as well: the compressed 64 MiB cases are expected to
    // fail with this text although few bytes travel.
    const QString tooLarge = QStringLiteral("The reply from %1 is larger than 1048576 bytes.");
    const QString requestFailed = QStringLiteral("The request to %1 failed: ");
    // Repeated lengths are accepted when they agree, in one field or in two. When they differ the
    // reply is refused whichever comes first, because 224 and 340 would end the body at different
    // places.
    const QString twoLengths = QStringLiteral("The reply from %1 declares two different lengths.");
    // A folded line continues the field above it, so 224 followed by a folded 340 is one value
    // with two numbers in it. The same folding under X-Note is part of the note, and there it must
    // not count as a length.
    const QString noNumber = QStringLiteral("The reply from %1 declares a length that is not one number.");
    // Interim 100 replies and trailer lines count towards this bound too, so neither flood can go
    // on for ever. The trailer of about 150 KB in short lines stays below it and is accepted.
    const QString headerTooLarge = QStringLiteral("The header lines of the reply from %1 take more than 262144 bytes.");
    // A single line has a lower bound than the header as a whole: 90,000 bytes of padding pass and
    // 120,000 do not, though both are under 262144.
    const QString lineTooLong = QStringLiteral("The reply from %1 has a header line too long to be read.");
    // Unlike 100 and 103, which are skipped until the real reply comes, 101 ends HTTP on the
    // connection, so nothing after it may be read as news.
    const QString noReply = QStringLiteral("The server %1 answered 101, which is no reply to the request.");
    const Case cases[] = {
        {"Content-Length", {.framing = Framing::ContentLength, .body = Body}, AllRows},
        {"chunked, with extensions and trailers",
         {.framing = Framing::Chunked,
          .body = Body,
          .header = "Trailer: X-Check\r\n",
          .chunkExtension = ";name=value;q=\"a b\"",
          .trailer = "X-Check: done\r\n"},
         AllRows},
        {"chunked, one chunk", {.framing = Framing::OneChunk, .body = Body, .chunkExtension = " ; ext"}, AllRows},
        {"close-delimited", {.framing = Framing::CloseDelimited, .body = Body}, AllRows},
        {"close-delimited, cut by a reset",
         {.framing = Framing::CloseDelimited, .body = Body, .cutAfter = Cut, .resetAtCut = true},
         failed(closed)},
        {"chunked, cut short", {.framing = Framing::OneChunk, .body = Body, .cutAfter = Cut}, failed(closed)},
        {"Content-Length, cut short", {.framing = Framing::ContentLength, .body = Body, .cutAfter = Cut}, failed(closed)},
        {"Content-Length, cut by a reset",
         {.framing = Framing::ContentLength, .body = Body, .cutAfter = Cut, .resetAtCut = true},
         failed(closed)},
        {"gzip", {.framing = Framing::ContentLength, .coding = Coding::Gzip, .body = Body}, AllRows},
        {"gzip, chunked", {.framing = Framing::Chunked, .coding = Coding::Gzip, .body = Body}, AllRows},
        {"deflate with its zlib wrapper",
         {.framing = Framing::ContentLength, .coding = Coding::ZlibDeflate, .body = Body},
         AllRows},
        {"deflate without its wrapper",
         {.framing = Framing::ContentLength, .coding = Coding::RawDeflate, .body = Body},
         AllRows},
        {"gzip, cut short",
         {.framing = Framing::ContentLength, .coding = Coding::Gzip, .body = Body, .cutAfter = 40},
         failed(closed)},
        {"a folded line that looks like a shorter length",
         {.framing = Framing::ContentLength,
          .body = Body,
          .header = "X-Note: see\r\n Content-Length: " + CutText + "\r\n"},
         AllRows},
        {"a folded line that looks like a length, close-delimited",
         {.framing = Framing::CloseDelimited,
          .body = Body,
          .header = "X-Note: see\r\n Content-Length: " + CutText + "\r\n"},
         AllRows},
        {"a folded Content-Type",
         {.framing = Framing::ContentLength, .body = Body, .header = "Content-Type: text/plain;\r\n charset=us-ascii\r\n"},
         AllRows},
        {"a blank before the colon",
         {.framing = Framing::CloseDelimited, .body = Body, .header = "Content-Length : " + CutText + "\r\n"},
         AllRows},
        {"two equal Content-Lengths in one field",
         {.framing = Framing::CloseDelimited,
          .body = Body,
          .header = "Content-Length: " + LengthText + ", " + LengthText + "\r\n"},
         AllRows},
        {"two equal Content-Length fields",
         {.framing = Framing::ContentLength, .body = Body, .header = "Content-Length: " + LengthText + "\r\n"},
         AllRows},
        {"two different Content-Lengths, the shorter last",
         {.framing = Framing::ContentLength, .body = Body, .header = "Content-Length: " + CutText + "\r\n"},
         failed(twoLengths)},
        {"two different Content-Lengths, the shorter first",
         {.framing = Framing::CloseDelimited,
          .body = Body,
          .header = "Content-Length: " + CutText + "\r\nContent-Length: " + LengthText + "\r\n"},
         failed(twoLengths)},
        {"two different Content-Lengths in one field",
         {.framing = Framing::CloseDelimited,
          .body = Body,
          .header = "Content-Length: " + LengthText + ", " + CutText + "\r\n"},
         failed(twoLengths)},
        {"a folded Content-Length, the shorter first",
         {.framing = Framing::CloseDelimited,
          .body = Body,
          .header = "Content-Length: " + CutText + "\r\n " + LengthText + "\r\n"},
         failed(noNumber)},
        {"a folded Content-Length, the whole length first",
         {.framing = Framing::CloseDelimited,
          .body = Body,
          .header = "Content-Length: " + LengthText + "\r\n\t" + CutText + "\r\n"},
         failed(noNumber)},
        {"a Content-Length of two numbers on one line",
         {.framing = Framing::CloseDelimited,
          .body = Body,
          .header = "Content-Length: " + CutText + " " + LengthText + "\r\n"},
         failed(noNumber)},
        {"100 and 103 before the reply",
         {.framing = Framing::ContentLength,
          .body = Body,
          .beforeReply = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"},
         AllRows},
        {"a flood of 100 Continue", {.interimFlood = true}, failed(headerTooLarge)},
        {"101 Switching Protocols, then other bytes",
         {.framing = Framing::CloseDelimited, .body = Body, .statusLine = "HTTP/1.1 101 Switching Protocols"},
         failed(noReply)},
        {"101 Switching Protocols, then the end",
         {.framing = Framing::CloseDelimited, .statusLine = "HTTP/1.1 101 Switching Protocols"},
         failed(noReply)},
        {"a header line of 90 KB", {.framing = Framing::ContentLength, .body = Body, .padHeaderBytes = 90'000}, AllRows},
        {"a header line of 120 KB",
         {.framing = Framing::ContentLength, .body = Body, .padHeaderBytes = 120'000},
         failed(lineTooLong)},
        {"a header line of 10 MB",
         {.framing = Framing::ContentLength, .body = Body, .padHeaderBytes = 10'000'000},
         failed(lineTooLong)},
        {"chunked, a trailer of 150 KB in short lines",
         {.framing = Framing::Chunked,
          .body = Body,
          .trailer = QByteArrayLiteral("X-T: aaaaaaaaaaaaaaaa\r\n").repeated(150'000 / 24)},
         AllRows},
        {"chunked, one trailer line of 100 KB",
         {.framing = Framing::Chunked, .body = Body, .trailer = "X-T: " + QByteArray(100'000, 'a') + "\r\n"},
         failed(QStringLiteral("The reply from %1 has a chunk size or trailer line that cannot be read."))},
        {"chunked, trailer lines without end",
         {.framing = Framing::Chunked, .body = Body, .trailerFlood = true},
         failed(headerTooLarge)},
        {"chunked, a chunk extension without end",
         {.framing = Framing::Chunked, .body = Body, .extensionFlood = true},
         failed(QStringLiteral("The chunks of the reply from %1 carry more than 1048576 bytes besides their data."))},
        {"a trickle of one byte every 200 ms",
         {.framing = Framing::ContentLength, .body = Body, .trickleMs = 200},
         failed(QStringLiteral("No reply from %1 within 2 seconds.")),
         2000},
        {"gzip of nothing", {.framing = Framing::ContentLength, .coding = Coding::Gzip}, failed(QString())},
        {"64 MiB, Content-Length", {.framing = Framing::ContentLength, .generatedBytes = Huge}, failed(tooLarge)},
        {"64 MiB, chunked", {.framing = Framing::Chunked, .generatedBytes = Huge}, failed(tooLarge)},
        {"64 MiB, one chunk", {.framing = Framing::OneChunk, .generatedBytes = Huge}, failed(tooLarge)},
        {"64 MiB, close-delimited", {.framing = Framing::CloseDelimited, .generatedBytes = Huge}, failed(tooLarge)},
        {"64 MiB, gzip with its small length",
         {.framing = Framing::ContentLength, .coding = Coding::Gzip, .generatedBytes = Huge},
         failed(tooLarge)},
        {"64 MiB, gzip chunked",
         {.framing = Framing::Chunked, .coding = Coding::Gzip, .generatedBytes = Huge},
         failed(tooLarge)},
        {"64 MiB, raw deflate close-delimited",
         {.framing = Framing::CloseDelimited, .coding = Coding::RawDeflate, .generatedBytes = Huge},
         failed(tooLarge)},
    };

    QTemporaryDir dir;
    // The window gets a pointer to this object, so it is declared outside the loop and outlives
    // every form.
    SilentBeeps beeps;
    // A new server and a new window for each case keep rows or status text of an earlier reply
    // from passing for the present one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedBodyServer server(c.reply);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(server.url().port());
        frmMainServices services;
        services.newsUrl = server.url();
        services.beeps = &beeps;
        services.openLink = [](const QUrl&) {};
        services.requestEnd = [] {};
        services.appFolder = dir.path() + u'/';
        services.readTimeoutMs = c.readTimeoutMs;
        // Declared after the server, the form is destroyed before it at the end of each turn.
        frmMain form(std::move(services));

        ASSERT_TRUE(resetPeakMemory());
        // The base is taken after the reset and before the fetch, so the difference below is the
        // growth at the fetch's highest point, even if the memory has been given back by then.
        const qint64 before = statusKiB("VmRSS");
        // Returns once the reply has been shown or refused, which is why the grid and status can
        // be read without waiting.
        form.FillNews();
        EXPECT_LT(statusKiB("VmHWM") - before, PeakGrowthBoundKiB);

        QStringList titles;
        // Row 0 is the header.
        for (int row = 1; row < form.GW->rowCountWithHeader(); ++row)
            titles << form.GW->cell(layout::ColTitle, row);
        const QString status = form.StatusPanel->text();
        if (c.shown.allRows) {
            QStringList sent;
            // The five blanks are put before the title when a record is turned into cells; the
            // server does not send them.
            for (const QString& title : Titles)
                sent << QStringLiteral("     ") + title;
            EXPECT_EQ(titles, sent);
            EXPECT_TRUE(form.GW->isEnabled());
            // Four blanks are the status with no message; a failure text follows the same four.
            EXPECT_EQ(status, QStringLiteral("    "));
        } else {
            // A grid without records still has one row below its header, so the list holds one
            // empty title and is not itself empty.
            EXPECT_EQ(titles, QStringList({QString()}));
            // This tells the gzip of nothing from a success: its failure text is empty, so its
            // status is the same four blanks.
            EXPECT_FALSE(form.GW->isEnabled());
            const QString& failure = c.shown.failure;
            // Only texts with a marker go through arg, since Qt warns when there is none to
            // replace, as with the empty failure text.
            const QString expected = QStringLiteral("    ") + (failure.contains(u'%') ? failure.arg(host) : failure);
            if (c.shown.failurePrefix)
                EXPECT_TRUE(status.startsWith(expected)) << status.toStdString();
            else
                EXPECT_EQ(status, expected) << status.toStdString();
        }
        // The server is let go: a client that failed does not keep it sending.
        EXPECT_TRUE(testsupport::eventually([&] { return server.finished(); }, 30000));
        // Compressed bodies are left out, because the few bytes they send say nothing about when
        // the client stopped.
        if (c.reply.generatedBytes > 0 && c.reply.coding == Coding::Identity) {
            // Half of Huge is 32 MiB. The client stops near 1 MiB, but the server may already have
            // handed more to the socket buffers, so the bound is kept loose.
            EXPECT_LT(server.bodyBytesSent(), Huge / 2);
        }
    }
}

}  // namespace
