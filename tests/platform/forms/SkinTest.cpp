/*
 * Checks how a palette is read from a colour file of named groups: the requested name without its
 * ".ini" picks the group, and the colours found there are laid over a base palette. The fixture
 * writes a small file with two groups for each test, which the tests read, overwrite or pass over
 * for another file. Failures arrive as PlatformError, and numberOf turns them into numbers so that
 * the exact error can be compared. The last test covers SkinFramework, which has to load a skin
 * before it can apply one.
 */
#include "platform/forms/Skin.h"

#include "platform/PlatformError.h"
#include "support/NamedPipe.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_skin = m_dir.filePath(QStringLiteral("VtxO07.aws"));
        // The file object ends with SetUp, which flushes and closes it before a test reads the
        // path.
        QFile f(m_skin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first group holds one value that is no colour and a disabled colour for the text
        // only, so both fallbacks can be seen: to the base palette and to the colour of every
        // state.
        f.write("[NormalBlack]\nWindow=#2b2b2b\nWindowText=#f0f0f0\nHighlight=not-a-colour\n"
                "DisabledWindowText=#808080\n"
                "[NormalBlue]\nWindow=#1c3f94\n");
    }

    // Gives 0 when nothing was thrown, so a comparison with an expected error number also fails on
    // a missing throw. Exceptions of other types pass through and fail the test.
    int numberOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const platform::PlatformError& e) {
            return e.number();
        }
        return 0;
    }

    QTemporaryDir m_dir;
    QString m_skin;
};

TEST_F(SkinTest, TheColourFileNamesTheGroupAndUnreadableColoursKeepTheBase)
{
    QPalette base;
    // A colour of its own, so that a kept base colour can be told from a default one.
    base.setColor(QPalette::Highlight, QColor(QStringLiteral("#123456")));
    const QPalette black = platform::loadSkinPalette(m_skin, QStringLiteral("NormalBlack.ini"), base);
    EXPECT_EQ(black.color(QPalette::Window), QColor(QStringLiteral("#2b2b2b")));
    EXPECT_EQ(black.color(QPalette::WindowText), QColor(QStringLiteral("#f0f0f0")));
    EXPECT_EQ(black.color(QPalette::Highlight), QColor(QStringLiteral("#123456")));
    // The disabled state apart; roles without one keep the colour of every state.
    EXPECT_EQ(black.color(QPalette::Disabled, QPalette::WindowText), QColor(QStringLiteral("#808080")));
    EXPECT_EQ(black.color(QPalette::Active, QPalette::WindowText), QColor(QStringLiteral("#f0f0f0")));
    EXPECT_EQ(black.color(QPalette::Disabled, QPalette::Window), QColor(QStringLiteral("#2b2b2b")));

    const QPalette blue = platform::loadSkinPalette(m_skin, QStringLiteral("NormalBlue.ini"), base);
    EXPECT_EQ(blue.color(QPalette::Window), QColor(QStringLiteral("#1c3f94")));
}

// Saved by an editor that puts a UTF-8 byte-order mark first: the first group is still found.
TEST_F(SkinTest, AByteOrderMarkBeforeTheFirstGroupIsReadPast)
{
    QFile f(m_skin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Opening for writing has emptied the fixture's file, so this group is the only one. The CRLF
    // line ends are part of the case: a carriage return left on the value would spoil the colour.
    f.write("\xEF\xBB\xBF[NormalBlack]\r\nWindow=#2b2b2b\r\n");
    f.close();
    const QPalette black = platform::loadSkinPalette(m_skin, QStringLiteral("NormalBlack.ini"), QPalette());
    EXPECT_EQ(black.color(QPalette::Window), QColor(QStringLiteral("#2b2b2b")));
}

TEST_F(SkinTest, AMissingFileOrGroupThrows)
{
    // The two failures have different numbers: a file that does not exist is not found, while a
    // readable file without the group has a bad format.
    EXPECT_EQ(numberOf([&] {
                  platform::loadSkinPalette(m_dir.filePath(QStringLiteral("VtxO10.aws")),
                                            QStringLiteral("NormalBlack.ini"), QPalette());
              }),
              platform::errnum::FileNotFound);
    EXPECT_EQ(numberOf([&] { platform::loadSkinPalette(m_skin, QStringLiteral("NormalAqua.ini"), QPalette()); }),
              platform::errnum::BadFileFormat);
}

TEST_F(SkinTest, APipeOrAHugeFileIsRefusedAtOnceAndUnread)
{
    const QString pipe = m_dir.filePath(QStringLiteral("VtxO10.aws"));
    // Opening a pipe for reading normally blocks until a writer comes, so a plain open would hang
    // here. The refusal has to come without such a wait.
    const testsupport::NamedPipe fifo(pipe);
    ASSERT_TRUE(fifo.made());
    EXPECT_EQ(numberOf([&] { platform::loadSkinPalette(pipe, QStringLiteral("NormalBlack.ini"), QPalette()); }),
              platform::errnum::PathFileAccess);
    EXPECT_FALSE(fifo.released()) << "the open waited on the pipe";

    // 300 MB that take no disk: the bound refuses them before any is read.
    QFile huge(m_dir.filePath(QStringLiteral("VtxO07.ars")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The file starts with a valid group, so only its size can be the reason for the refusal.
    huge.write("[NormalBlack]\nWindow=#2b2b2b\n");
    ASSERT_TRUE(huge.resize(qint64{300} * 1024 * 1024));
    huge.close();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(numberOf(
                  [&] { platform::loadSkinPalette(huge.fileName(), QStringLiteral("NormalBlack.ini"), QPalette()); }),
              platform::errnum::PathFileAccess);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is the highest resident size so far, in kB on Linux, so the difference is how far
    // the call pushed the peak. The limit of 32 MiB is far below the 300 MiB that reading the
    // whole file would take.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kB more at the peak";
}

TEST_F(SkinTest, AStyleBuiltIntoTheProgramIsReadFromItsResources)
{
    // A path that starts with ":/" names a Qt resource inside the program, read by the same
    // function as a file on disk.
    const QPalette built = platform::loadSkinPalette(QStringLiteral(":/resources/VCLSTYLE/BUILTIN"),
                                                     QStringLiteral("Built.ini"), QPalette());
    EXPECT_EQ(built.color(QPalette::Window), QColor(QStringLiteral("#e6ebf0")));
    // A missing resource gives the same error number as a missing file.
    EXPECT_EQ(numberOf([&] {
                  platform::loadSkinPalette(QStringLiteral(":/resources/VCLSTYLE/NONE"), QStringLiteral("Built.ini"),
                                            QPalette());
              }),
              platform::errnum::FileNotFound);
}

TEST_F(SkinTest, TheFrameworkAppliesOnlyALoadedSkin)
{
    QWidget window;
    platform::SkinFramework skin;
    // Nothing is loaded yet, so applying throws instead of leaving the window silently unchanged.
    EXPECT_THROW(skin.applyWindow(&window), platform::PlatformError);
    // The file exists but has no such group; a load that failed must not count as loaded.
    EXPECT_THROW(skin.loadSkin(m_skin, QStringLiteral("NormalSilver.ini")), platform::PlatformError);
    EXPECT_FALSE(skin.loaded());

    skin.loadSkin(m_skin, QStringLiteral("NormalBlack.ini"));
    skin.applyWindow(&window);
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(QStringLiteral("#2b2b2b")));
}

}  // namespace
