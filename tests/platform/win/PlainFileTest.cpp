/*
 * Checks how platform::PlainFile and platform::readPlainFile treat regular files, pipes, folders,
 * devices and missing paths. The fixture gives a test its own temporary folder; put() fills files
 * there and errorOf() turns a thrown PlatformError into its number, so that refusals can be
 * compared as plain integers. The pipe tests also check that a refusal comes at once, as an
 * ordinary open of a pipe may wait for its other end. The last test measures the process's peak
 * memory, to show that the size is judged before the content is read.
 */
#include "platform/win/PlainFile.h"

#include "platform/PlatformError.h"
#include "support/NamedPipe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

class PlainFileTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with paths in a
    // folder that was not made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // EXPECT and not ASSERT, since ASSERT can only return from a void function. The QFile closes
    // as put() returns, so the bytes are written out before the caller opens the path.
    QString put(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The number of the error `f` throws, or 0.
    template <class F>
    static int errorOf(F&& f, QString* description = nullptr)
    {
        // Only PlatformError is turned into a number. Another exception passes through and fails
        // the test instead of being taken for a refusal.
        try {
            f();
        } catch (const platform::PlatformError& e) {
            if (description)
                *description = e.description();
            return e.number();
        }
        return 0;
    }

    QTemporaryDir dir;
};

TEST_F(PlainFileTest, ARegularFileIsReadWholeWithinItsBound)
{
    const QString path = put(QStringLiteral("a"), "[pjc]\r\nPC-1=3\r\n");
    // The text is 15 bytes, 7 in the first line and 8 in the second with their CR LF. A bound
    // equal to the size is accepted, and 14 is the first bound that refuses it.
    EXPECT_EQ(platform::readPlainFile(path, 15), QByteArray("[pjc]\r\nPC-1=3\r\n"));
    EXPECT_EQ(platform::readPlainFile(put(QStringLiteral("empty"), ""), 0), QByteArray());
    QString why;
    EXPECT_EQ(errorOf([&] { platform::readPlainFile(path, 14); }, &why), platform::errnum::PathFileAccess);
    EXPECT_TRUE(why.contains(path)) << why.toStdString();
}

TEST_F(PlainFileTest, NothingButARegularFileIsOpenedAndNothingWaits)
{
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    const testsupport::NamedPipe fifo(pipe);
    ASSERT_TRUE(fifo.made());
    ASSERT_TRUE(QDir().mkdir(dir.filePath(QStringLiteral("folder"))));
    // Each pipe, folder or device gives the access error in whichever mode it is opened; only a
    // path with nothing at it gives FileNotFound.
    const struct {
        const char* name;
        QString path;
        platform::PlainFile::Mode mode;
        int error;
    } cases[] = {
        {"pipe, read", pipe, platform::PlainFile::Mode::Read, platform::errnum::PathFileAccess},
        {"pipe, read or create", pipe, platform::PlainFile::Mode::ReadOrCreate, platform::errnum::PathFileAccess},
        {"pipe, append", pipe, platform::PlainFile::Mode::Append, platform::errnum::PathFileAccess},
        {"pipe, append or create", pipe, platform::PlainFile::Mode::AppendOrCreate, platform::errnum::PathFileAccess},
        {"folder, read", dir.filePath(QStringLiteral("folder")), platform::PlainFile::Mode::Read,
         platform::errnum::PathFileAccess},
        {"missing, read", dir.filePath(QStringLiteral("none")), platform::PlainFile::Mode::Read,
         platform::errnum::FileNotFound},
        {"missing, append", dir.filePath(QStringLiteral("none")), platform::PlainFile::Mode::Append,
         platform::errnum::FileNotFound},
        {"device, read", QStringLiteral("/dev/zero"), platform::PlainFile::Mode::Read, platform::errnum::PathFileAccess},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        // Nothing is read or appended here: the constructor itself must throw, and its text must
        // name the path.
        EXPECT_EQ(errorOf([&] { platform::PlainFile(c.path, c.mode); }, &why), c.error);
        EXPECT_TRUE(why.contains(c.path)) << why.toStdString();
    }
    EXPECT_FALSE(fifo.released()) << "an open waited on the pipe";
    // Append on the missing path must not leave a file behind; only the two modes with OrCreate
    // may make one.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("none"))));
}

TEST_F(PlainFileTest, APipeWithAReaderTakesNoBytes)
{
    // With its other end open, a pipe opens for writing at once: it must still be refused.
    const QString path = dir.filePath(QStringLiteral("pipe"));
    const testsupport::NamedPipe fifo(path);
    // O_NONBLOCK lets this read end open at once although the pipe has no writer yet.
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(errorOf([&] { platform::PlainFile(path, platform::PlainFile::Mode::AppendOrCreate).append("x"); }),
              platform::errnum::PathFileAccess);
    char byte = 0;
    // read gives 0 when no writer has the pipe open and -1 when one does but sent nothing. Both
    // mean that the "x" never arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST_F(PlainFileTest, AppendingAddsAtTheEndAndCreatesOnlyWhereAsked)
{
    const QString path = dir.filePath(QStringLiteral("log"));
    // The temporary ends with the statement, so the next open meets a file that exists and already
    // holds "one".
    platform::PlainFile(path, platform::PlainFile::Mode::AppendOrCreate).append("one\r\n");
    {
        const platform::PlainFile again(path, platform::PlainFile::Mode::AppendOrCreate);
        EXPECT_FALSE(again.created());
        again.append("two\r\n");
    }
    // Append without OrCreate works here because the file exists by now.
    platform::PlainFile(path, platform::PlainFile::Mode::Append).append("three\r\n");
    EXPECT_EQ(platform::readPlainFile(path, 1024), QByteArray("one\r\ntwo\r\nthree\r\n"));
    EXPECT_TRUE(
        platform::PlainFile(dir.filePath(QStringLiteral("new")), platform::PlainFile::Mode::ReadOrCreate).created());
}

TEST_F(PlainFileTest, AHugeFileIsRefusedWithoutTakingTheMemory)
{
    const QString path = dir.filePath(QStringLiteral("huge"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64{300} * 1024 * 1024));  // sparse: no disk taken
    f.close();
    // ru_maxrss is a peak that never falls, so the difference of two readings is how far the call
    // between them raised it.
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    QString why;
    EXPECT_EQ(errorOf([&] { platform::readPlainFile(path, qint64{16} * 1024 * 1024); }, &why),
              platform::errnum::PathFileAccess);
    // The message gives the real size: 300 * 1024 * 1024 = 314572800 bytes.
    EXPECT_TRUE(why.contains(QStringLiteral("314572800"))) << why.toStdString();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    // Linux counts ru_maxrss in kB, so the limit is 32 MiB: above the 16 MiB bound of the read,
    // but far below the 300 MiB that reading the whole file would take.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kB more at the peak";
}

}  // namespace
