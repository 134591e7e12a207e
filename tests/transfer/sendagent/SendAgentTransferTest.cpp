/*
 * Runs the sending window against stations on loopback and checks three things: the bytes that
 * arrive, what the window shows and what the error log gains. Each test fills a Launch, starts the
 * form from it and then lets events run until the push reaches the state it wants to look at. A
 * hidden form ends itself after a failure, while a visible one stays open to show it; after a
 * success a visible form ends too, unless chkClose was clicked first. Where timing matters, tests
 * call the form's handlers directly or queue a call with a zero timer, so that it lands inside a
 * handler's own message pump.
 */
#include "SendAgentTestSupport.h"

#include "transfer/sendagent/DisplayFigures.h"
#include "transfer/sendagent/frmFileSenderTexts.h"

#include "platform/winsock/Winsock.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace texts = sendagent::texts;
using sendagent::frmFileSender;
using testsupport::fileBytes;

namespace {

class Transfer : public testsupport::SendAgentTest {
protected:
    // Makes a QString of a text constant, so that both sides of a comparison with a widget's text
    // have the same type.
    static QString str(QStringView v) { return v.toString(); }
};

TEST_F(Transfer, DeliversTheFileByteForByteAfterItsHeaderAndEnds)
{
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        // A station for each pass, so connection 0 is this pass's push and holds nothing from the
        // one before.
        testsupport::FakeStation st;
        Launch l;
        l.file = writeFile(QStringLiteral("data file.bin"), 300000);
        l.chunk = QStringLiteral("64");
        l.port = st.port();
        l.dest = QStringLiteral("C:\\Down\\D:x\\");
        l.hidden = QString::fromLatin1(hidden);
        // The counter belongs to the fixture and would add up over both passes; from zero, each
        // pass proves that the program was ended exactly once.
        ends = 0;
        auto form = start(l);
        ASSERT_TRUE(waitForEnd(*form));
        ASSERT_TRUE(st.waitForPeerClose(0));
        EXPECT_EQ(st.connections[0]->data, header(300000, "C*\\Down\\D*x\\<>data file.bin") + fileBytes(300000));
        EXPECT_EQ(ends, 1);
    }
    EXPECT_TRUE(records().isEmpty());
}

TEST_F(Transfer, ChunkSizesFollowTheKibField)
{
    // The field counts KiB: 1 gives 1024 and 64 gives 65536. An empty field, zero, a fraction
    // below one, a negative number and one far too large all fall back to 7 KiB, which is 7168
    // bytes.
    const struct {
        const char* field;
        int chunk;
    } cases[] = {{"", 7168}, {"0", 7168}, {"0.5", 7168}, {"-2", 7168}, {"1", 1024}, {"64", 65536}, {"99999999", 7168}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        testsupport::FakeStation st;
        Launch l;
        l.file = writeFile(QStringLiteral("ten.bin"), 10000);
        l.chunk = QString::fromLatin1(c.field);
        l.port = st.port();
        l.dest.clear();
        auto form = start(l);
        EXPECT_EQ(form->chunkSize, c.chunk);
        form->chkClose->click();  // keep the window, to look at it afterwards
        QStringList shown;
        // Connected after the form was built, so the form's own handler for the event has run by
        // the time the bar's text is noted.
        QObject::connect(form->SckSendFile, &platform::Winsock::SendCompleteEvent, form.get(),
                         [&] { shown << form->pbText(); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Succeeded; }, 10000));

        // After each send-complete event the bar shows how far the file has gone: one chunk further;
        // the last one leaves it there until the station has taken every byte.
        QStringList expected;
        // The first chunk goes out before any event, so the first event already brings the file to
        // two chunks. With 1024 bytes the loop gives nine texts, from 2048 up to the 10000 that
        // min() caps; with 7168 it gives one, at 100 percent.
        for (int pos = 2 * c.chunk; pos - c.chunk < 10000; pos += c.chunk)
            expected << sendagent::percentText(std::min(pos, 10000) / 10000.0);
        // The event of the last chunk sends nothing more and so repeats the text before it. With
        // 65536 bytes the whole file is in the first chunk, the loop adds nothing, and the only
        // event still finds the bar at zero.
        expected << (expected.isEmpty() ? str(texts::ZeroPercent) : expected.last());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(form->pbText(), str(texts::FullPercent));
        ASSERT_TRUE(st.waitForBytes(0, 10000 + 11));
        EXPECT_EQ(st.connections[0]->data, header(10000, "<>ten.bin") + fileBytes(10000));
        EXPECT_FALSE(form->ended());
    }
}

TEST_F(Transfer, AFileOfOneDefaultChunkOrEmptyEndsWithTheFirstSendComplete)
{
    // The launch's default chunk field is 7, so 7168 bytes fill exactly one chunk and must not be
    // followed by an empty second one. With size 0 the header goes out alone and still has to lead
    // to a success.
    for (const int size : {7168, 0}) {
        SCOPED_TRACE(size);
        testsupport::FakeStation st;
        Launch l;
        l.file = writeFile(QStringLiteral("f.bin"), size);
        l.port = st.port();
        l.dest = QStringLiteral("d");
        auto form = start(l);
        form->chkClose->click();
        QSignalSpy completes(form->SckSendFile, &platform::Winsock::SendCompleteEvent);
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Succeeded; }, 10000));
        EXPECT_EQ(completes.count(), 1);
        const QByteArray expected = header(size, "d<>f.bin") + fileBytes(size);
        ASSERT_TRUE(st.waitForBytes(0, expected.size()));
        // The wait above is over once the expected count is there; this pause gives surplus bytes
        // time to arrive, so that the comparison would show them.
        QTest::qWait(50);
        EXPECT_EQ(st.connections[0]->data, expected);
        EXPECT_EQ(form->lblUpSizeV->text(), form->lblFileSizeV->text());
        EXPECT_EQ(form->lblRemSizeV->text(), str(texts::ZeroBytes));
        EXPECT_EQ(form->pbText(), str(texts::FullPercent));
    }
}

TEST_F(Transfer, TheStationBreakingOffHalfWayFailsThePush)
{
    // Far larger than the 100000 bytes after which the station closes, so the push is still under
    // way when the connection breaks.
    const QString file = writeFile(QStringLiteral("big.bin"), qsizetype{32} * 1024 * 1024);
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        testsupport::FakeStation st;
        st.closeAfter(100000);
        Launch l;
        l.file = file;
        l.chunk = QStringLiteral("64");
        l.port = st.port();
        l.hidden = QString::fromLatin1(hidden);
        auto form = start(l);
        if (l.hidden == u"True") {
            ASSERT_TRUE(waitForEnd(*form));
            continue;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }, 10000));
        EXPECT_FALSE(form->successFlag);
        EXPECT_TRUE(form->errorFlag);
        EXPECT_EQ(form->btnSend->text(), str(texts::Send));
        EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Error);
        EXPECT_FALSE(form->ended());
    }
}

// The station stand-in, taking pushes and dropping their bytes, ended as `options` say.
class StationStandIn {
public:
    // Waits for the first line of output and takes what follows its first space as the port. If
    // the process does not start, or says nothing in time, the port stays 0, so callers must check
    // it before they connect.
    explicit StationStandIn(const QStringList& options)
    {
        m_process.start(QStringLiteral(STATION_EXE),
                        QStringList{QStringLiteral("receive"), QStringLiteral("--discard")} + options);
        if (m_process.waitForStarted() && testsupport::waitUntil([&] { return m_process.canReadLine(); }))
            m_port = QString::fromLatin1(m_process.readLine()).section(u' ', 1).trimmed().toInt();
    }
    ~StationStandIn()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }
    // What it said about the push, once it has ended one.
    QByteArray said()
    {
        // The constructor took the line with the port, so the next one is about the push. If none
        // comes in time the result is empty, which fails the caller's comparison of its beginning.
        testsupport::waitUntil([&] { return m_process.canReadLine(); });
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
    int m_port = 0;
};

// The station's system acknowledges what it holds, read or not: only the station's end of stream
// tells that it took every byte, and a reset before it means it did not.
TEST_F(Transfer, AStationThatResetsBeforeItsEndOfStreamIsNoSuccess)
{
    const qsizetype size = qsizetype{20} * 1024 * 1024;
    const QString file = writeFile(QStringLiteral("tail.bin"), size);
    const struct {
        QStringList options;
        bool success;
        const char* said;
    } cases[] = {
        {{QStringLiteral("--reset-unread"), QStringLiteral("100000")}, false, "reset tail.bin with 100000 of"},
        {{QStringLiteral("--reset-unread"), QStringLiteral("1000")}, false, "reset tail.bin with 1000 of"},
        {{QStringLiteral("--reset-unread"), QStringLiteral("0")}, false, "reset tail.bin with 0 of"},
        // A station that reads slowly resets long after its system acknowledged the last byte.
        {{QStringLiteral("--rate"), QStringLiteral("16384"), QStringLiteral("--reset-unread"), QStringLiteral("100000")},
         false,
         "reset tail.bin with 100000 of"},
        {{QStringLiteral("--end-then-reset")}, true, "stored tail.bin"},
        {{}, true, "stored tail.bin"},
    };
    for (const auto& c : cases) {
        for (const char* hidden : {"False", "True"}) {
            SCOPED_TRACE(qPrintable(c.options.join(u' ') + u' ' + QLatin1String(hidden)));
            StationStandIn st(c.options);
            ASSERT_GT(st.port(), 0);
            Launch l;
            l.file = file;
            l.chunk = QStringLiteral("64");
            l.port = st.port();
            l.hidden = QString::fromLatin1(hidden);
            l.endOfStreamWaitMs = 10000;  // the program's own: the resets come well within it
            // All cases share one log folder, so only the growth during this case tells what it
            // recorded.
            const auto recordsBefore = records().size();
            auto form = start(l);
            // Only a visible form that failed stays open, to show the failure and offer Send
            // again. The other three combinations end by themselves.
            if (!c.success && l.hidden == u"False") {
                ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }, 20000));
                EXPECT_EQ(form->btnSend->text(), str(texts::Send));
                EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Error);
                EXPECT_FALSE(form->ended());
            } else {
                ASSERT_TRUE(waitForEnd(*form, 20000));
            }
            EXPECT_EQ(form->succeeded(), c.success);
            EXPECT_TRUE(st.said().startsWith(c.said));
            // A failure that the window shows is not logged; a hidden one leaves exactly one
            // record, as there is nothing else to tell of it. A success adds none either way.
            EXPECT_EQ(records().size(), recordsBefore + (!c.success && l.hidden == u"True" ? 1 : 0));
        }
    }
}

TEST_F(Transfer, ARefusedPortFailsAtOnce)
{
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        Launch l;
        l.file = writeFile(QStringLiteral("a.bin"), 100);
        // A port that was just listened on and released again, so the connection is refused and no
        // header can go out.
        l.port = testsupport::closedPort();
        l.hidden = QString::fromLatin1(hidden);
        auto form = start(l);
        if (l.hidden == u"True") {
            ASSERT_TRUE(waitForEnd(*form));
            continue;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }, 10000));
        EXPECT_TRUE(form->errorFlag);
        EXPECT_FALSE(form->successFlag);
        EXPECT_EQ(form->btnSend->text(), str(texts::Send));
        EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Error);
        EXPECT_FALSE(form->tmrCalcSpeed->isActive());
        EXPECT_FALSE(form->ended());
    }
}

TEST_F(Transfer, ResendAfterASuccessClosesTheOldConnectionAndSendsItAllAgain)
{
    Launch l;
    l.file = writeFile(QStringLiteral("again.bin"), 20000);
    l.dest = QStringLiteral("x");
    auto form = start(l);
    // Clears closeWhenDone; otherwise the window would end after the first success and there would
    // be nothing left to click.
    form->chkClose->click();
    EXPECT_FALSE(form->closeWhenDone);
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Succeeded; }, 10000));
    EXPECT_EQ(form->btnSend->text(), str(texts::Send));
    const QByteArray expected = header(20000, "x<>again.bin") + fileBytes(20000);
    ASSERT_TRUE(station.waitForBytes(0, expected.size()));
    EXPECT_FALSE(station.connections[0]->peerClosed);  // stays open after a success

    // The spy is set up before the click so that it cannot miss the new connection. Its wait
    // returns at the connect event, early enough to see the sampling figures back at zero.
    QSignalSpy connects(form->SckSendFile, &platform::Winsock::ConnectEvent);
    form->btnSend->click();
    ASSERT_TRUE(connects.wait(10000));
    EXPECT_EQ(form->lastPos, 0);  // the new transfer samples from zero
    EXPECT_EQ(form->elapsedSec, 0);
    ASSERT_TRUE(station.waitForPeerClose(0));
    ASSERT_TRUE(station.waitForBytes(1, expected.size()));
    EXPECT_EQ(station.connections[1]->data, expected);
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Succeeded; }, 10000));
}

TEST_F(Transfer, AFileThatCannotBeAnnouncedFailsBeforeAnyHeader)
{
    const QString missing = m_dir.filePath(QStringLiteral("gone.bin"));
    const QString colon = writeFile(QStringLiteral("a:b.bin"), 10);
    const QString huge = m_dir.filePath(QStringLiteral("huge.bin"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(qint64(2147483648)));  // sparse: 2 GiB that take no room
    }
    int expectedRecords = 1;  // start-up cannot tell the size of the missing file
    // None of the three can be put in a header: the missing file has no size to give, a colon in
    // the name would end the header early, and 2147483648 is one more than a signed 32-bit size
    // can hold.
    for (const QString& path : {missing, colon, huge}) {
        SCOPED_TRACE(qPrintable(path));
        testsupport::FakeStation st;
        Launch l;
        l.file = path;
        l.port = st.port();
        auto form = start(l);
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }, 10000));
        EXPECT_TRUE(form->errorFlag);
        ASSERT_TRUE(st.waitForPeerClose(0));
        // The connection is made and closed again without a single byte, so the station never sees
        // a header that no file follows.
        EXPECT_TRUE(st.connections[0]->data.isEmpty());
        EXPECT_FALSE(form->ended());
        const auto r = records();
        // The log grows over the passes: 2 records after the missing file, one from start-up and
        // one from the connect, then 3 after the colon and 4 after the huge file.
        ASSERT_EQ(r.size(), ++expectedRecords);
        EXPECT_EQ(r.last().subFunc, QStringLiteral("SckSendFile_Connect"));
        expectedRecords = r.size();
    }
}

TEST_F(Transfer, ASuccessNeverOverridesACancel)
{
    // A small file in small chunks, cancelled while a send-complete event pumps messages.
    Launch l;
    l.file = writeFile(QStringLiteral("small.bin"), 5000);
    l.chunk = QStringLiteral("1");
    // An hour between ticks keeps the timer out of the test; the one tick it needs is called by
    // hand at the end.
    l.timerMs = 3600 * 1000;
    auto form = start(l);
    QSignalSpy connects(form->SckSendFile, &platform::Winsock::ConnectEvent);
    ASSERT_TRUE(connects.wait(10000));
    // Queued, not called: it runs when the handler called next pumps messages, so the cancel
    // arrives in the middle of that handler, which must notice it when it goes on.
    QTimer::singleShot(0, form.get(), [&] { form->CancelSending(); });
    form->SckSendFile_SendComplete();
    QTest::qWait(50);
    EXPECT_FALSE(form->successFlag);
    EXPECT_FALSE(form->ended());  // a success would have closed the window
    form->tmrCalcSpeed_Timer();
    EXPECT_EQ(form->lblStatusV->text(), str(texts::Cancelled));
}

TEST_F(Transfer, ACancelDuringTheSendPumpKeepsTheTransferFromStarting)
{
    Launch l;
    l.file = writeFile(QStringLiteral("c.bin"), 100);
    auto form = start(l);
    form->chkClose->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Succeeded; }, 10000));

    // As the click handler pumps messages before it connects, the queued cancel runs inside it.
    // Everything below is checked right after it returns, so the handler itself must have given up
    // the new attempt.
    QTimer::singleShot(0, form.get(), [&] { form->CancelSending(); });
    form->btnSend_Click();
    EXPECT_EQ(form->SckSendFile->State(), platform::Winsock::Closed);  // no new attempt was started
    EXPECT_EQ(station.connections.size(), 1u);
    EXPECT_EQ(form->lblStatusV->text(), str(texts::Cancelled));
    EXPECT_EQ(form->btnSend->text(), str(texts::Send));
    EXPECT_TRUE(form->cancelFlag);
}

TEST_F(Transfer, ACloseDuringTheStartUpPumpEndsWithoutConnecting)
{
    Launch l;
    l.file = writeFile(QStringLiteral("c.bin"), 100);
    // The form pumps messages while start() is still building it, when the test has no pointer to
    // it yet. The queued call therefore looks for it among the top-level windows and closes it
    // there.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmFileSender*>(w))
                f->close();
    });
    auto form = start(l);
    EXPECT_TRUE(form->ended());
    // Leaves time for a connection to show up, had one been started in spite of the close.
    QTest::qWait(200);
    EXPECT_TRUE(station.connections.empty());
    EXPECT_EQ(ends, 1);
}

TEST_F(Transfer, OneSendCompleteInEvery151Sleeps)
{
    Launch l;
    // At 1 KiB a chunk this makes 460 send-complete events, enough for sleeps at 151, 302 and 453
    // but not for a fourth at 604.
    l.file = writeFile(QStringLiteral("paced.bin"), qsizetype{460} * 1024);
    l.chunk = QStringLiteral("1");
    auto form = start(l);
    QSignalSpy completes(form->SckSendFile, &platform::Winsock::SendCompleteEvent);
    std::vector<int> sleptAt;
    std::size_t seen = 0;
    // Slots run in the order they were connected: the form's handler, which may sleep, then the
    // spy, then this one. The count noted for a new sleep is therefore the number of the event
    // that caused it; connected before the spy, it would be one too low.
    QObject::connect(form->SckSendFile, &platform::Winsock::SendCompleteEvent, form.get(), [&] {
        for (; seen < sleeps.size(); ++seen)
            sleptAt.push_back(static_cast<int>(completes.count()));
    });
    ASSERT_TRUE(waitForEnd(*form));
    EXPECT_EQ(sleptAt, (std::vector<int>{151, 302, 453}));
    EXPECT_EQ(sleeps, (std::vector<int>{1, 1, 1}));
}

TEST_F(Transfer, DisplayFiguresFromTheTimerSamples)
{
    // The station leaves its bytes unread, so the buffers fill up and the push stands still at a
    // fixed position, which the figures below depend on.
    station.hold();
    Launch l;
    l.file = writeFile(QStringLiteral("held.bin"), qsizetype{32} * 1024 * 1024);
    l.chunk = QStringLiteral("64");
    l.timerMs = 3600 * 1000;  // the test ticks itself
    auto form = start(l);
    QSignalSpy connects(form->SckSendFile, &platform::Winsock::ConnectEvent);
    ASSERT_TRUE(connects.wait(10000));
    // Every fifth tick takes a sample, so five calls make one whole sample and one more second of
    // elapsed time.
    auto sample = [&] {
        for (int i = 0; i < 5; ++i)
            form->tmrCalcSpeed_Timer();
    };

    // Wait until the held station has stopped the chunks: a second with nothing sent.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            sample();
            QTest::qWait(100);
            return form->samplePos > 0 && form->bytesPerSample == 0;
        },
        10000));
    // With nothing sent in the sample there is no speed to divide by, and the remaining time shows
    // zero.
    EXPECT_EQ(form->lblRemTV->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(form->lblSpeedV->text(), QStringLiteral("0 Bytes /S"));
    EXPECT_EQ(form->lblStatusV->text(), str(texts::Sending));
    EXPECT_EQ(form->lblElapTV->text(), sendagent::timeText(form->elapsedSec));
    // The bar is drawn less often than chunks go out, but it catches up.
    EXPECT_TRUE(testsupport::waitUntil([&] { return form->PB->format() == form->pbText(); }, 1000));
    EXPECT_EQ(form->PB->value(), form->tskBarMan.value());

    // The sampling tick adds one second before it shows the time: 3699 becomes 3700, which is
    // 01:01:40, and 359999 becomes 100 hours, with a third digit. 1536 bytes are shown as 1536 /
    // 1024 = 1.50 KB.
    const struct {
        std::int32_t elapsed, bytes;
        const char* elapsedText;
        const char* speedText;
    } samples[] = {{3699, 512, "01:01:40", "512 Bytes /S"},
                   {58, 1536, "00:00:59", "1.50 KB/S"},
                   {359999, 0, "100:00:00", "0 Bytes /S"}};
    for (const auto& s : samples) {
        form->elapsedSec = s.elapsed;
        // Moves the last sample back by the wanted number of bytes; with speedTick at 4 the next
        // tick is the fifth and takes the difference as the speed.
        form->lastPos = form->samplePos - s.bytes;
        form->speedTick = 4;
        form->tmrCalcSpeed_Timer();
        EXPECT_EQ(form->lblElapTV->text(), QString::fromLatin1(s.elapsedText));
        EXPECT_EQ(form->lblSpeedV->text(), QString::fromLatin1(s.speedText));
    }
    form->lastPos = form->samplePos - 1000;
    form->speedTick = 4;
    form->tmrCalcSpeed_Timer();
    EXPECT_FLOAT_EQ(form->remainingSec, float(form->fileLen - form->samplePos) / 1000);
    // Halves round to the even second, so 2.5 shows 2 but 3.5 shows 4. speedTick goes back to 0 so
    // that the tick only displays remainingSec and does not compute it anew.
    for (const auto& [seconds, text] : {std::pair{2.5f, "00:00:02"}, std::pair{3.5f, "00:00:04"}}) {
        form->remainingSec = seconds;
        form->speedTick = 0;
        form->tmrCalcSpeed_Timer();
        EXPECT_EQ(form->lblRemTV->text(), QString::fromLatin1(text));
    }

    // A cancel shows on the button and the bar at once, in the status line with the next tick.
    const QString sent = form->lblUpSizeV->text();
    // Kept to show that a cancel resets speed and remaining time but leaves the sizes sent and
    // left as they were.
    const QString left = form->lblRemSizeV->text();
    form->CancelSending();
    EXPECT_EQ(form->btnSend->text(), str(texts::Send));
    EXPECT_EQ(form->pbText(), str(texts::ZeroPercent));
    EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Paused);
    EXPECT_EQ(form->lblStatusV->text(), str(texts::Sending));
    form->tmrCalcSpeed_Timer();
    EXPECT_EQ(form->lblStatusV->text(), str(texts::Cancelled));
    EXPECT_EQ(form->lblSpeedV->text(), str(texts::ZeroSpeed));
    EXPECT_EQ(form->lblRemTV->text(), str(texts::ZeroTime));
    EXPECT_EQ(form->lblUpSizeV->text(), sent);
    EXPECT_EQ(form->lblRemSizeV->text(), left);
    EXPECT_FALSE(form->tmrCalcSpeed->isActive());
    EXPECT_FALSE(form->ended());
}

}  // namespace
