#include "FormFixture.h"

#include "platform/PlatformError.h"

#include <QFileInfo>
#include <QThread>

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
};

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
