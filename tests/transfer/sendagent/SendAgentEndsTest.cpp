// How a push ends against stations that stop reading, end their stream early or break off, in
// both modes, and what hidden mode leaves in the error log.
#include "SendAgentTestSupport.h"

#include "transfer/sendagent/frmFileSenderTexts.h"

#include "platform/winsock/Winsock.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace texts = sendagent::texts;
using testsupport::fileBytes;

namespace {

class Ends : public testsupport::SendAgentTest {
protected:
    static QString str(QStringView v) { return v.toString(); }

    // Hidden mode's one record of a failed push: where it failed, how, and which push it was.
    void expectOneFailureRecord(const char* subFunc, const char* errNum, const QString& file, int port)
    {
        const auto r = records();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].project, QStringLiteral("SendAgent"));
        EXPECT_EQ(r[0].className, QStringLiteral("Form | frmFileSender"));
        EXPECT_EQ(r[0].subFunc, QString::fromLatin1(subFunc));
        EXPECT_EQ(r[0].errNum, QString::fromLatin1(errNum));
        EXPECT_TRUE(r[0].errDescription.contains(QStringLiteral("127.0.0.1:%1").arg(port)))
            << qPrintable(r[0].errDescription);
        EXPECT_TRUE(r[0].errDescription.contains(file)) << qPrintable(r[0].errDescription);
    }
    void clearLog() { QFile::remove(common::logFilePath()); }
};

// A station whose program hangs accepts and never reads: once nothing has been acknowledged for
// the bound the push is a failure, whether the chunks still wait or all were handed over.
TEST_F(Ends, AStationThatStopsReadingFailsThePushAfterTheStallBound)
{
    constexpr int kStallMs = 1500;
    const QString file = writeFile(QStringLiteral("stuck.bin"), qsizetype{4} * 1024 * 1024);
    for (const char* chunk : {"64", "8192"}) {
        for (const char* hidden : {"False", "True"}) {
            SCOPED_TRACE(
                qPrintable(QStringLiteral("chunk %1 KiB, hidden %2").arg(QLatin1String(chunk), QLatin1String(hidden))));
            clearLog();
            testsupport::FakeStation st;
            st.hold();
            Launch l;
            l.file = file;
            l.chunk = QString::fromLatin1(chunk);
            l.port = st.port();
            l.hidden = QString::fromLatin1(hidden);
            l.stallMs = kStallMs;
            ends = 0;
            QElapsedTimer clock;
            clock.start();
            auto form = start(l);
            if (l.hidden == u"True") {
                ASSERT_TRUE(waitForEnd(*form, 10 * kStallMs));
                EXPECT_GE(clock.elapsed(), kStallMs);
                EXPECT_EQ(ends, 1);
                EXPECT_FALSE(form->succeeded());
                expectOneFailureRecord("SckSendFile_Error", "10060", file, st.port());
                continue;
            }
            ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }, 10 * kStallMs));
            EXPECT_GE(clock.elapsed(), kStallMs);
            EXPECT_TRUE(form->errorFlag);
            EXPECT_FALSE(form->successFlag);
            EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Error);
            EXPECT_EQ(form->btnSend->text(), str(texts::Send));
            EXPECT_FALSE(form->ended());
            EXPECT_TRUE(records().isEmpty());  // the window shows it
            EXPECT_LT(st.connections[0]->data.size(), qsizetype{4} * 1024 * 1024);
        }
    }
}

// One that only pauses, for less than the bound, and then reads on gets the whole file.
TEST_F(Ends, AStationThatPausesForLessThanTheStallBoundGetsTheFile)
{
    constexpr int kStallMs = 2000;
    const qsizetype size = qsizetype{4} * 1024 * 1024;
    const QString file = writeFile(QStringLiteral("pause.bin"), size);
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        testsupport::FakeStation st;
        st.hold();
        Launch l;
        l.file = file;
        l.chunk = QStringLiteral("64");
        l.port = st.port();
        l.hidden = QString::fromLatin1(hidden);
        l.stallMs = kStallMs;
        auto form = start(l);
        QTest::qWait(kStallMs / 2);
        st.resume();
        if (l.hidden == u"True")
            ASSERT_TRUE(waitForEnd(*form));
        else
            ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Succeeded; }, 10000));
        EXPECT_TRUE(form->succeeded());
        ASSERT_TRUE(st.waitForBytes(0, size + 24));
        EXPECT_EQ(st.connections[0]->data, header(size, "C*\\Down\\<>pause.bin") + fileBytes(size));
    }
    EXPECT_TRUE(records().isEmpty());
}

// A station that shuts its sending side before any byte came has answered nothing: the push waits
// as for a silent station, so that a reset within the wait is no success, and silence is one only
// once the wait is over.
TEST_F(Ends, AnEndOfStreamBeforeTheLastAcknowledgementIsNoProof)
{
    constexpr int kWaitMs = 3000;
    for (const qsizetype size : {qsizetype{65536}, qsizetype{1}}) {
        for (const bool resets : {true, false}) {
            for (const char* hidden : {"False", "True"}) {
                SCOPED_TRACE(qPrintable(
                    QStringLiteral("%1 bytes, %2, hidden %3")
                        .arg(size)
                        .arg(resets ? QStringLiteral("reads half, resets") : QStringLiteral("reads all, silent"))
                        .arg(QLatin1String(hidden))));
                clearLog();
                testsupport::FakeStation st;
                st.hold();
                Launch l;
                l.file = writeFile(QStringLiteral("early.bin"), size);
                l.chunk = QStringLiteral("64");
                l.port = st.port();
                l.hidden = QString::fromLatin1(hidden);
                l.endOfStreamWaitMs = kWaitMs;
                ends = 0;
                QElapsedTimer sinceStart;
                sinceStart.start();
                auto form = start(l);
                ASSERT_TRUE(st.acceptAndShutAtOnce());
                const QByteArray whole = header(size, "C*\\Down\\<>early.bin") + fileBytes(size);
                QTest::qWait(kWaitMs / 3);
                EXPECT_FALSE(form->succeeded());
                EXPECT_FALSE(form->ended());
                if (resets) {
                    st.readThenReset(0, whole.size() / 2);
                    if (l.hidden == u"True") {
                        ASSERT_TRUE(waitForEnd(*form, 2 * kWaitMs));
                        EXPECT_FALSE(form->succeeded());
                        expectOneFailureRecord("SckSendFile_Close", "10054", l.file, st.port());
                    } else {
                        ASSERT_TRUE(
                            testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }, kWaitMs));
                        EXPECT_FALSE(form->succeeded());
                        EXPECT_EQ(form->btnSend->text(), str(texts::Send));
                        EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Error);
                        EXPECT_TRUE(records().isEmpty());
                    }
                    continue;
                }
                st.resume();
                ASSERT_TRUE(st.waitForBytes(0, whole.size()));
                ASSERT_TRUE(testsupport::waitUntil([&] { return form->succeeded(); }, 3 * kWaitMs));
                // Its system acknowledged the bytes as they came, at the start: the wait ran from there.
                EXPECT_GE(sinceStart.elapsed(), kWaitMs);
                EXPECT_EQ(st.connections[0]->data, whole);
                EXPECT_TRUE(records().isEmpty());
            }
        }
    }
}

// One that reads everything and then closes answers at once, without the wait.
TEST_F(Ends, AnEndOfStreamAfterEveryByteIsTheStationsAnswer)
{
    constexpr int kWaitMs = 5000;
    const qsizetype size = qsizetype{3} * 1024 * 1024;
    const QString file = writeFile(QStringLiteral("answer.bin"), size);
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        testsupport::FakeStation st;
        const QByteArray whole = header(size, "C*\\Down\\<>answer.bin") + fileBytes(size);
        st.closeInOrderAfter(whole.size());
        Launch l;
        l.file = file;
        l.chunk = QStringLiteral("64");
        l.port = st.port();
        l.hidden = QString::fromLatin1(hidden);
        l.endOfStreamWaitMs = kWaitMs;
        auto form = start(l);
        ASSERT_TRUE(st.waitForBytes(0, whole.size()));
        QElapsedTimer closed;
        closed.start();
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->succeeded(); }, 3 * kWaitMs));
        EXPECT_LT(closed.elapsed(), kWaitMs / 2);
        EXPECT_EQ(st.connections[0]->data, whole);
    }
    EXPECT_TRUE(records().isEmpty());
}

// Hidden mode: a refused port, a station that breaks off and a file that cannot be announced each
// leave one record; the window shows them and adds none to the step's own record.
TEST_F(Ends, AFailedHiddenPushLeavesOneRecordAndAWindowedOneNone)
{
    enum Kind { Refused, BreaksOff, NotAnnounced };
    const struct {
        Kind kind;
        const char* name;
        const char* subFunc;
        const char* errNum;
        int windowRecords;  // the failing step's own record, written in both modes
    } cases[] = {
        {Refused, "refused port", "SckSendFile_Error", "10061", 0},
        {BreaksOff, "breaks off", "SckSendFile_Close", "10054", 0},
        {NotAnnounced, "a name the header cannot carry", "SckSendFile_Connect", "75", 1},
    };
    const QString big = writeFile(QStringLiteral("rec.bin"), qsizetype{8} * 1024 * 1024);
    const QString colon = writeFile(QStringLiteral("a:b.bin"), 10);
    for (const auto& c : cases) {
        for (const char* hidden : {"False", "True"}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1, hidden %2").arg(QLatin1String(c.name), QLatin1String(hidden))));
            clearLog();
            testsupport::FakeStation st;
            st.closeAfter(100000);
            Launch l;
            l.file = c.kind == NotAnnounced ? colon : big;
            l.chunk = QStringLiteral("64");
            l.port = c.kind == Refused ? testsupport::closedPort() : st.port();
            l.hidden = QString::fromLatin1(hidden);
            auto form = start(l);
            if (l.hidden == u"True") {
                ASSERT_TRUE(waitForEnd(*form));
                QTest::qWait(100);  // nothing more comes after the end
                expectOneFailureRecord(c.subFunc, c.errNum, l.file, l.port);
                continue;
            }
            ASSERT_TRUE(testsupport::waitUntil([&] { return form->statusWord == texts::WordClosed; }, 10000));
            QTest::qWait(100);
            EXPECT_EQ(records().size(), c.windowRecords);
        }
    }
}

}  // namespace

// A station that closes before it has the file, however early (its program crashed, or refused
// the push), fails the push as a broken connection does: shown with the window, recorded hidden.
TEST_F(Ends, AStationThatClosesBeforeItHasTheFileFailsThePush)
{
    enum Kind { ClosesAtOnce, ResetsAtOnce, ClosesAfterTheHeader, ClosesAfterTheFirstChunk };
    const qsizetype size = qsizetype{1} * 1024 * 1024;
    const QString file = writeFile(QStringLiteral("early close.bin"), size);
    const qsizetype headerSize = header(size, "C*\\Down\\<>early close.bin").size();
    const struct {
        Kind kind;
        const char* name;
        const char* subFunc;  // of the hidden record
    } cases[] = {
        {ClosesAtOnce, "closes at the accept", "SckSendFile_Close"},
        // Reset before this side saw the connection made: the attempt failed, and is not made again.
        {ResetsAtOnce, "resets between the connect and the first write", "SckSendFile_Error"},
        {ClosesAfterTheHeader, "closes after the header", "SckSendFile_Close"},
        {ClosesAfterTheFirstChunk, "closes after the first chunk", "SckSendFile_Close"},
    };
    for (const auto& c : cases) {
        for (const char* hidden : {"False", "True"}) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1, hidden %2").arg(QLatin1String(c.name), QLatin1String(hidden))));
            clearLog();
            testsupport::FakeStation st;
            if (c.kind == ClosesAfterTheHeader)
                st.closeAfter(headerSize);
            else if (c.kind == ClosesAfterTheFirstChunk)
                st.closeAfter(headerSize + 65536);
            Launch l;
            l.file = file;
            l.chunk = QStringLiteral("64");
            l.port = st.port();
            l.hidden = QString::fromLatin1(hidden);
            ends = 0;
            auto form = start(l);
            if (c.kind == ClosesAtOnce || c.kind == ResetsAtOnce) {
                ASSERT_TRUE(st.acceptAndCloseAtOnce(c.kind == ResetsAtOnce));
            }
            if (l.hidden == u"True") {
                EXPECT_TRUE(waitForEnd(*form));
                EXPECT_FALSE(form->succeeded());
                EXPECT_EQ(ends, 1);
                const auto r = records();
                EXPECT_EQ(r.size(), 1);
                if (r.size() != 1)
                    continue;
                EXPECT_EQ(r[0].subFunc, QString::fromLatin1(c.subFunc));
                EXPECT_EQ(r[0].errNum, QStringLiteral("10054"));
                EXPECT_TRUE(r[0].errDescription.contains(QStringLiteral("127.0.0.1:%1").arg(st.port())))
                    << qPrintable(r[0].errDescription);
                EXPECT_TRUE(r[0].errDescription.contains(file)) << qPrintable(r[0].errDescription);
                continue;
            }
            EXPECT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }, 10000))
                << qPrintable(form->lblStatusV->text());
            EXPECT_TRUE(form->errorFlag);
            EXPECT_FALSE(form->successFlag);
            EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Error);
            EXPECT_EQ(form->btnSend->text(), str(texts::Send));
            EXPECT_EQ(form->pbText(), str(texts::ZeroPercent));
            EXPECT_FALSE(form->tmrCalcSpeed->isActive());
            EXPECT_FALSE(form->ended());
            EXPECT_TRUE(records().isEmpty());  // the window shows it
            EXPECT_EQ(st.connections.size(), 1u);
        }
    }
}

// A file cut short while it is pushed fails the push, and the record says what happened to it.
TEST_F(Ends, AFileShortenedWhileItIsPushedFailsSayingSo)
{
    const qsizetype size = qsizetype{64} * 1024 * 1024;  // more than the buffers on the way hold
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        clearLog();
        testsupport::FakeStation st;
        st.hold();
        Launch l;
        l.file = writeFile(QStringLiteral("shrinks.bin"), size);
        l.chunk = QStringLiteral("64");
        l.port = st.port();
        l.hidden = QString::fromLatin1(hidden);
        auto form = start(l);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !st.connections.empty() && st.connections[0]->socket->bytesAvailable() > 0; }));
        ASSERT_TRUE(QFile::resize(l.file, size / 64));
        st.resume();
        if (l.hidden == u"True")
            ASSERT_TRUE(waitForEnd(*form));
        else
            ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }));
        EXPECT_FALSE(form->succeeded());
        // The failing read's own record, in both modes; hidden mode adds no second one.
        const auto r = records();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].subFunc, QStringLiteral("GetSendingFile"));
        EXPECT_TRUE(r[0].errDescription.contains(u"changed while it was sent")) << qPrintable(r[0].errDescription);
        EXPECT_TRUE(r[0].errDescription.contains(QString::number(size / 64))) << qPrintable(r[0].errDescription);
        EXPECT_TRUE(r[0].errDescription.contains(QStringLiteral("127.0.0.1:%1").arg(st.port())));
    }
}

// A station that resets once its system has acknowledged every byte may still have lost them:
// the push fails, and the record says what is known rather than a count of nothing missing.
TEST_F(Ends, AResetAfterEveryByteWasAcknowledgedFailsAsUnconfirmed)
{
    const qsizetype size = 3000;
    for (const char* hidden : {"False", "True"}) {
        SCOPED_TRACE(hidden);
        clearLog();
        testsupport::FakeStation st;
        Launch l;
        l.file = writeFile(QStringLiteral("acked.bin"), size);
        l.port = st.port();
        l.hidden = QString::fromLatin1(hidden);
        l.endOfStreamWaitMs = 10000;  // the reset comes well within it
        auto form = start(l);
        const QByteArray whole = header(size, "C*\\Down\\<>acked.bin") + fileBytes(size);
        ASSERT_TRUE(st.waitForBytes(0, whole.size()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->SckSendFile->BytesInFlight() == 0; }));
        st.readThenReset(0, whole.size());
        if (l.hidden == u"True") {
            ASSERT_TRUE(waitForEnd(*form));
            EXPECT_FALSE(form->succeeded());
            expectOneFailureRecord("SckSendFile_Close", "10054", l.file, st.port());
            const QString said = records().value(0).errDescription;
            EXPECT_TRUE(said.contains(u"after acknowledging every byte")) << qPrintable(said);
            EXPECT_TRUE(said.contains(u"delivery is not confirmed")) << qPrintable(said);
            EXPECT_FALSE(said.contains(u"0 of ")) << qPrintable(said);
            continue;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return form->lblStatusV->text() == texts::Failed; }));
        EXPECT_EQ(form->tskBarMan.state(), platform::TaskbarProgress::Error);
        EXPECT_TRUE(records().isEmpty());
    }
}
