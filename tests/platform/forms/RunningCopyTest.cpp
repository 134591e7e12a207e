/*
 * Pits a first and a later RunningCopy of one name against each other, within one process and
 * across two, and checks who is first, who listens and whether the asking copy hears a yes. The
 * later copy asks through the local socket at socketPath(); the first one answers from its event
 * loop and emits broughtToFront when it has served. Construction order decides the roles, so the
 * tests build the copy meant to be first before the other. Refusals are covered too: no window to
 * show, nobody listening, and a peer that sends something else.
 */
#include "platform/forms/RunningCopy.h"
#include "support/RuntimeFolderTest.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The spaces and the backslash make the tests cover a name with characters that are awkward in a
// file path.
const QString kName = QStringLiteral("Drevik Download \\ Upload Time Calculato");

// Lock and socket files go to a folder of the test's own; started peers inherit it.
class RunningCopyTest : public testsupport::RuntimeFolderTest {
protected:
    // Shows a window and makes it the active one.
    static void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        // A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(RunningCopyTest, ALaterCopyBringsTheFirstCopysWindowToTheFront)
{
    platform::RunningCopy first(kName);
    ASSERT_TRUE(first.isFirst());
    ASSERT_TRUE(first.listening());
    EXPECT_TRUE(first.socketPath().startsWith(m_runtime.path() + u'/'));
    QWidget firstWindow;
    first.setWindow(&firstWindow);
    showActive(firstWindow);
    // Minimised and with another window active, so that being served has to both restore this
    // window and activate it.
    firstWindow.showMinimized();
    QWidget other;
    showActive(other);
    QSignalSpy served(&first, &platform::RunningCopy::broughtToFront);

    platform::RunningCopy later(kName);
    EXPECT_FALSE(later.isFirst());
    EXPECT_FALSE(later.listening());
    EXPECT_TRUE(later.bringRunningCopyToFront());
    // Both copies live in this thread, so the first one's answer and signal must come while the
    // call above is still running; the count is read without a further wait.
    EXPECT_EQ(served.count(), 1);
    EXPECT_FALSE(firstWindow.isMinimized());
    // Activation comes from the window system after the call has returned, hence the wait here but
    // not above.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&firstWindow));

    // Another program's name is another copy.
    platform::RunningCopy otherProgram(QStringLiteral("Drevik Dial-up Errors Guide"));
    EXPECT_TRUE(otherProgram.isFirst());
}

TEST_F(RunningCopyTest, AFirstCopyWithoutAWindowToShowAnswersNo)
{
    platform::RunningCopy first(kName);
    QSignalSpy served(&first, &platform::RunningCopy::broughtToFront);
    platform::RunningCopy later(kName);

    // No window yet.
    EXPECT_FALSE(later.bringRunningCopyToFront());

    // A window that is not shown.
    QWidget hidden;
    first.setWindow(&hidden);
    EXPECT_FALSE(later.bringRunningCopyToFront());
    EXPECT_FALSE(hidden.isVisible());

    // A window that is gone.
    {
        QWidget gone;
        gone.show();
        // The window dies at the end of this block while the first copy still has it set, so the
        // next request must notice that it is gone.
        first.setWindow(&gone);
    }
    EXPECT_FALSE(later.bringRunningCopyToFront());
    EXPECT_EQ(served.count(), 0);
}

TEST_F(RunningCopyTest, ALaterCopyWaitsForAFirstCopyThatListensLateButNotForEver)
{
    // Holding the lock without listening is the state of a first copy that has started but not yet
    // opened its socket.
    platform::InstanceLock starting(kName);
    ASSERT_TRUE(starting.acquired());
    platform::RunningCopy later(kName);
    ASSERT_FALSE(later.isFirst());
    // Nobody will ever listen here, so the answer is a no once the 300 ms have run out.
    EXPECT_FALSE(later.bringRunningCopyToFront(300));

    // The first copy begins to listen while the later one is already asking.
    QLocalServer server;
    // The server appears after 150 ms, well inside the 5000 ms allowed, so the asking copy has to
    // keep trying past its first failure. The timer fires in this same thread, which means the
    // call must let events run while it waits.
    QTimer::singleShot(150, &server, [&] {
        ASSERT_TRUE(server.listen(later.socketPath()));
        QObject::connect(&server, &QLocalServer::newConnection, &server, [&] {
            QLocalSocket* peer = server.nextPendingConnection();
            // Whatever the request says, "1" is the answer that the asking copy takes as a yes.
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer] { peer->write("1"); });
        });
    });
    EXPECT_TRUE(later.bringRunningCopyToFront(5000));
}

TEST_F(RunningCopyTest, ASocketFileLeftByADeadCopyIsReplaced)
{
    QString socketPath;
    {
        platform::RunningCopy probe(kName);
        // The path is kept beyond the block, but the probe is not: its end gives the name up, so
        // `first` below can take it.
        socketPath = probe.socketPath();
    }
    // A plain file in the socket's place is enough: a local socket cannot be bound to a path that
    // exists, so listening() holds only if the file was removed first.
    QFile stale(socketPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    platform::RunningCopy first(kName);
    ASSERT_TRUE(first.isFirst());
    EXPECT_TRUE(first.listening());
    QWidget window;
    first.setWindow(&window);
    window.show();
    platform::RunningCopy later(kName);
    EXPECT_TRUE(later.bringRunningCopyToFront());
}

TEST_F(RunningCopyTest, ALaterCopyInAnotherProcessIsServed)
{
    platform::RunningCopy first(kName);
    ASSERT_TRUE(first.isFirst());
    QWidget window;
    first.setWindow(&window);
    window.show();
    QSignalSpy served(&first, &platform::RunningCopy::broughtToFront);

    // The first copy serves from this event loop while the peer runs.
    QProcess peer;
    QSignalSpy finished(&peer, &QProcess::finished);
    peer.start(QStringLiteral(ROVU_RUNNING_COPY_PEER), {kName});
    // Waiting on the spy runs the event loop; QProcess::waitForFinished() would block it and leave
    // the peer's request unanswered.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(peer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(peer.exitCode(), 0);
    EXPECT_EQ(served.count(), 1);

    // Once the first copy has ended, the next one is first again.
    peer.start(QStringLiteral(ROVU_RUNNING_COPY_PEER), {QStringLiteral("Drevik Dial-up Errors Guide")});
    // Each wait() needs a new emission, so the finish of the first run does not satisfy this one.
    ASSERT_TRUE(finished.wait(10000));
    // No copy in this test holds the second name: the peer ends with 2 here, against 0 when it was
    // served.
    EXPECT_EQ(peer.exitCode(), 2);
}

TEST_F(RunningCopyTest, AConnectionThatSaysSomethingElseBringsNothingForward)
{
    platform::RunningCopy first(kName);
    QWidget window;
    first.setWindow(&window);
    window.show();
    QSignalSpy served(&first, &platform::RunningCopy::broughtToFront);

    QLocalSocket socket;
    QSignalSpy closed(&socket, &QLocalSocket::disconnected);
    socket.connectToServer(first.socketPath());
    ASSERT_TRUE(socket.waitForConnected(2000));
    socket.write("hello!\n");
    ASSERT_TRUE(closed.wait(2000));
    // The connection is closed without a single answer byte, so the sender cannot mistake it for a
    // yes.
    EXPECT_EQ(socket.readAll(), QByteArray());
    EXPECT_EQ(served.count(), 0);
}

}  // namespace
