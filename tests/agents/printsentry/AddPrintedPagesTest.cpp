#include "FormFixture.h"

#include "platform/PlatformError.h"
#include "support/NamedPipe.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class AddPrintedPagesTest : public testsupport::FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        reverseNames.insert(QStringLiteral("192.168.1.20"), QStringLiteral("PC-20"));
        reverseNames.insert(QStringLiteral("fd00::20"), QStringLiteral("PC-V6"));
        create();
    }
    // Adds, waiting within a bound while a name is looked up.
    void add(const QString& machine, std::int64_t pages)
    {
        for (int i = 0; i < 5000; ++i) {
            if (form->AddPrintedPages(machine, pages))
                return;
            QThread::msleep(2);
        }
        FAIL() << "no answer for " << machine.toStdString();
    }

    // Sends `jobs` jobs of 1 to 3 pages from PC-1 to PC-5 while `beside` runs; answers the pages sent
    // per client.
    QMap<QString, long long> sendWhile(int jobs, const std::function<void(const std::atomic<bool>& stop)>& beside)
    {
        std::atomic<bool> stop{false};
        std::thread other([&] { beside(stop); });
        QMap<QString, long long> sent;
        for (int i = 0; i < jobs; ++i) {
            const QString client = QStringLiteral("PC-%1").arg(i % 5 + 1);
            const int pages = i % 3 + 1;
            add(client, pages);
            sent[client] += pages;
        }
        stop = true;
        other.join();
        return sent;
    }

    // The totals the file holds now.
    QMap<QString, long long> left() const
    {
        QMap<QString, long long> totals;
        static const QRegularExpression entry(QStringLiteral("^(PC-\\d+)=(\\d+)\r?$"),
                                              QRegularExpression::MultilineOption);
        for (auto m = entry.globalMatch(QString::fromLatin1(counts())); m.hasNext();) {
            const auto match = m.next();
            totals[match.captured(1)] = match.captured(2).toLongLong();
        }
        return totals;
    }
};

// The bytes of the file behind fd, from its start.
QByteArray readFd(int fd)
{
    QByteArray bytes;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got <= 0)
            return bytes;
        bytes.append(buffer, got);
        at += got;
    }
}

// Empties the file behind fd, then writes `bytes` into it, as an editor that saves in place does.
// With lineByLine, each line is written apart, a pause before each: the file is read short, not
// only empty, meanwhile.
void rewriteInPlace(int fd, const QByteArray& bytes, int pauseUs, bool lineByLine = false)
{
    EXPECT_EQ(::ftruncate(fd, 0), 0);
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (pauseUs > 0)
            ::usleep(pauseUs);
        const qsizetype end = lineByLine && bytes.indexOf('\n', at) >= 0 ? bytes.indexOf('\n', at) + 1 : bytes.size();
        EXPECT_EQ(::pwrite(fd, bytes.constData() + at, static_cast<std::size_t>(end - at), at), end - at);
        at = end;
    }
}

TEST_F(AddPrintedPagesTest, FirstJobCreatesTheFileLaterOnesAddIgnoringCase)
{
    add(QStringLiteral("PC-07"), 4);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=4\r\n"));
    putCounts("[pjc]\r\nPC-07=17\r\n");
    add(QStringLiteral("PC-07"), 3);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=20\r\n"));
    add(QStringLiteral("pc-07"), 3);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=23\r\n"));
}

TEST_F(AddPrintedPagesTest, NoPagesTouchNothing)
{
    add(QStringLiteral("PC-07"), 0);
    add(QStringLiteral("PC-07"), -4);
    EXPECT_FALSE(QFileInfo::exists(countsPath()));
}

TEST_F(AddPrintedPagesTest, AnAddressGoesUnderItsReverseNameWhereThereIsOne)
{
    add(QStringLiteral("192.168.1.20"), 2);
    add(QStringLiteral("192.168.1.21"), 5);
    add(QStringLiteral("192.168.1.20"), 1);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-20=3\r\n192.168.1.21=5\r\n"));
    // IPv6 alike.
    add(QStringLiteral("fd00::20"), 4);
    add(QStringLiteral("fd00::21"), 1);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-20=3\r\n192.168.1.21=5\r\nPC-V6=4\r\nfd00::21=1\r\n"));
}

TEST_F(AddPrintedPagesTest, AStoredTotalThatIsNoNumberIsNeverOverwritten)
{
    const QByteArray stored = "[pjc]\r\nPC-07=12abc\r\nPC-08=2147483648\r\n";
    putCounts(stored);
    for (const char* client : {"PC-07", "PC-08"})
        EXPECT_THROW(form->AddPrintedPages(QString::fromLatin1(client), 3), platform::PlatformError) << client;
    EXPECT_EQ(counts(), stored);
}

TEST_F(AddPrintedPagesTest, TotalsStopAtTheTopOf32BitsAndSaySo)
{
    putCounts("[pjc]\r\nPC-07=2147483000\r\n");
    add(QStringLiteral("PC-07"), 647);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=2147483647\r\n"));
    EXPECT_TRUE(records().isEmpty());
    add(QStringLiteral("PC-07"), 4294967295LL);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=2147483647\r\n"));
    const auto logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0].subFunc, QStringLiteral("AddPrintedPages"));
    EXPECT_TRUE(logged[0].errDescription.contains(QStringLiteral("PC-07")));
}

TEST_F(AddPrintedPagesTest, KeysThatWouldBreakTheFileAreMadeSafe)
{
    putCounts("[pjc]\r\nPC-07=1\r\n[other]\r\nx=1\r\n");
    add(QStringLiteral("evil]\r\n[other"), 2);
    add(QString(), 3);
    add(QStringLiteral("a=b"), 4);
    add(QStringLiteral(" "), 1);
    // Names that readers would skip as comments.
    add(QStringLiteral(";PC-Evil"), 2);
    add(QStringLiteral("#PC-Evil"), 1);
    EXPECT_EQ(counts(),
              QByteArray("[pjc]\r\nPC-07=1\r\nevil____other=2\r\n_=4\r\na_b=4\r\n_PC-Evil=3\r\n[other]\r\nx=1\r\n"));
    // A client without a name is worth a word in the log, once.
    const auto logged = records();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].errDescription.contains(QStringLiteral("without a client machine name")));
}

// The server collects PC-1's total and resets it, under the file's lock, as often as it can: no
// page is lost or counted twice between the two.
TEST_F(AddPrintedPagesTest, AWriterThatLocksTheFileLosesNothingAndIsNeverLost)
{
    long long collected = 0;
    const QByteArray path = QFile::encodeName(countsPath());
    const auto sent = sendWhile(300, [&](const std::atomic<bool>& stop) {
        static const QRegularExpression pc1(QStringLiteral("^PC-1=(\\d+)\r$"), QRegularExpression::MultilineOption);
        while (!stop) {
            const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) {
                ::usleep(500);
                continue;
            }
            struct stat held {
            }, named{};
            // Once locked, the file must still be the one the name names: a new copy may be in its place.
            if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
                held.st_ino == named.st_ino) {
                QString text = QString::fromLatin1(readFd(fd));
                const auto m = pc1.match(text);
                if (m.hasMatch() && m.captured(1).toLongLong() > 0) {
                    collected += m.captured(1).toLongLong();
                    text.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("PC-1=0\r"));
                    rewriteInPlace(fd, text.toLatin1(), 0);
                }
            }
            ::close(fd);
            ::usleep(200);
        }
    });
    const auto totals = left();
    EXPECT_GT(collected, 0) << "the writer never met a total";
    EXPECT_EQ(collected + totals.value(QStringLiteral("PC-1")), sent.value(QStringLiteral("PC-1")));
    for (const QString& client :
         {QStringLiteral("PC-2"), QStringLiteral("PC-3"), QStringLiteral("PC-4"), QStringLiteral("PC-5")}) {
        SCOPED_TRACE(client.toStdString());
        EXPECT_EQ(totals.value(client), sent.value(client));
    }
}

// Another writer that saves the file in place, without the lock, leaves it empty for a moment, or
// short of its last lines: a copy made from that moment would drop other clients' totals.
TEST_F(AddPrintedPagesTest, AFileSeenEmptyOrShortWhileRewrittenInPlaceIsNeverReplaced)
{
    const struct {
        const char* name;
        int pauseUs;
        bool lineByLine;
    } writers[] = {{"all at once", 2000, false}, {"line by line", 500, true}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        // A fresh start on no file: nothing is known to be held.
        form.reset();
        QFile::remove(countsPath());
        ASSERT_NO_FATAL_FAILURE(create());
        int rewrites = 0;
        const QByteArray path = QFile::encodeName(countsPath());
        const auto sent = sendWhile(300, [&](const std::atomic<bool>& stop) {
            while (!stop) {
                const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
                if (fd >= 0) {
                    // Only ever its own copy's bytes, so that it changes no total itself.
                    const QByteArray bytes = readFd(fd);
                    if (!bytes.isEmpty()) {
                        rewriteInPlace(fd, bytes, w.pauseUs, w.lineByLine);
                        ++rewrites;
                    }
                    ::close(fd);
                }
                ::usleep(1000);
            }
        });
        EXPECT_GT(rewrites, 10);
        const auto totals = left();
        for (auto it = sent.begin(); it != sent.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            EXPECT_EQ(totals.value(it.key()), it.value());
        }
    }
}

// A file that only appears to be one: the form's thread is not held in the open, and the error
// names the file and says why.
TEST_F(AddPrintedPagesTest, ACountsFileThatIsNoPlainFileIsRefusedAtOnce)
{
    const testsupport::NamedPipe pipe(countsPath());
    ASSERT_TRUE(pipe.made());
    try {
        form->AddPrintedPages(QStringLiteral("PC-07"), 1);
        ADD_FAILURE() << "no error";
    } catch (const platform::PlatformError& e) {
        EXPECT_TRUE(e.description().contains(countsPath())) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("no regular file"))) << e.description().toStdString();
    }
    EXPECT_FALSE(pipe.released()) << "the open waited on the pipe";
    EXPECT_FALSE(QFileInfo(countsPath()).isFile());
}

TEST_F(AddPrintedPagesTest, AFileThatCannotBeWrittenIsAnErrorNamingIt)
{
    ASSERT_TRUE(QDir().mkdir(countsPath()));
    try {
        form->AddPrintedPages(QStringLiteral("PC-07"), 1);
        FAIL() << "no error";
    } catch (const platform::PlatformError& e) {
        EXPECT_TRUE(e.description().contains(countsPath())) << e.description().toStdString();
    }
}

// PrintSentry run by another user than the counts file's: a file it may write but whose owner a
// replacement could not keep is left as it is, with the reason; its own file it writes.
TEST_F(AddPrintedPagesTest, AFileOfAnotherUserIsLeftAsItIsAndTheErrorSaysWhy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give the file away and act as another user";
    constexpr uid_t kSentry = 65533;
    constexpr uid_t kServer = 65534;
    const QByteArray stored = "[pjc]\r\nPC-07=5\r\n[other]\r\nx=1\r\n";
    putCounts(stored);
    const QByteArray file = QFile::encodeName(countsPath());
    ASSERT_EQ(::chmod(QFile::encodeName(appFolder).constData(), 0777), 0);
    ASSERT_EQ(::chown(file.constData(), kServer, kServer), 0);
    ASSERT_EQ(::chmod(file.constData(), 0666), 0);

    const auto addAsSentry = [&](std::int64_t pages) {
        ASSERT_EQ(::setegid(kSentry), 0);
        ASSERT_EQ(::seteuid(kSentry), 0);
        try {
            add(QStringLiteral("PC-07"), pages);
        } catch (...) {
            ASSERT_EQ(::seteuid(0), 0);
            ASSERT_EQ(::setegid(0), 0);
            throw;
        }
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
    };
    try {
        addAsSentry(3);
        FAIL() << "no error";
    } catch (const platform::PlatformError& e) {
        EXPECT_TRUE(e.description().contains(countsPath())) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QStringLiteral("another user"))) << e.description().toStdString();
    }
    ASSERT_EQ(::geteuid(), 0u);
    EXPECT_EQ(counts(), stored);
    struct stat st {};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kServer);
    EXPECT_EQ(st.st_mode & 07777, 0666u);

    ASSERT_EQ(::chown(file.constData(), kSentry, kSentry), 0);
    addAsSentry(3);
    EXPECT_EQ(counts(), QByteArray("[pjc]\r\nPC-07=8\r\n[other]\r\nx=1\r\n"));
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kSentry);
    EXPECT_EQ(st.st_gid, kSentry);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

}  // namespace
