/*
 * Checks the error log from the scrambling of one line up to whole records on disk. The
 * ScrambleLogLine tests need no files; the WriteErrorLogTest ones point the log at a temporary
 * folder, write records and then read them back, either parsed by the test reader or as raw bytes.
 * The later tests put something unusable where the log belongs and capture the standard error to
 * see what is said. The log's folder and tool name are set through global functions, so they must
 * be set before a write, and the folder is reset after each test.
 */
#include "common/ErrorLog.h"

#include "platform/win/CodePage.h"
#include "support/LogReader.h"
#include "support/NamedPipe.h"
#include "support/SmallTmpfs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cstring>
#include <functional>

namespace {

// Ends each line of a record before scrambling, and takes 14 characters itself.
const QString kMarker = QStringLiteral("##VTXNewLine##");
const QString kKey = QStringLiteral("ABCDEF");  // code sum 405

// Builds text from code page codes instead of Unicode values, so that a test can name the exact
// numbers the scrambling adds up.
QString codes(std::initializer_list<int> list)
{
    QString s;
    for (const int c : list)
        s += platform::ansiChar(static_cast<unsigned char>(c));
    return s;
}

// Each byte is the character's code plus the sum of the key's codes plus the position counted from
// 1, with 255 taken off until the result fits a byte. The second A of "AA" gives 65 + 405 + 2 =
// 472, less 255 is 217, or D9.
TEST(ScrambleLogLine, AddsKeyAndPositionAndSubtracts255)
{
    const struct {
        QString line;
        QString key;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("A"), kKey, "\xD8"},            // 65 + 405 + 1 = 471, minus 255
        {QStringLiteral("AA"), kKey, "\xD8\xD9"},       // the position counts
        {QStringLiteral("A"), QString(), "B"},          // no key: 66, left as it is
        {QString::fromUtf16(u"\u06A9"), kKey, "0"},     // ک is 152: 558 - 255 - 255
        {QString::fromUtf16(u"\u4E2D"), kKey, "\xD6"},  // missing: counts as "?"
        {QString(), kKey, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(common::ScrambleLogLine(c.line, c.key), c.bytes) << c.line.toStdString();
}

// The two codes differ by exactly 255, which the subtraction removes. At position 3, code 0 gives
// 408 - 255 = 153 and code 255 gives 663 - 510 = 153. Unscrambling therefore cannot tell them
// apart, which is why the round trip below starts at code 1.
TEST(ScrambleLogLine, Codes0And255ScrambleAlike)
{
    EXPECT_EQ(common::ScrambleLogLine(QStringLiteral("ab") + codes({0}), kKey),
              common::ScrambleLogLine(QStringLiteral("ab") + codes({255}), kKey));
}

TEST(ScrambleLogLine, UnscramblingRestoresEveryCodeFrom1To255)
{
    QString line;
    for (int c = 1; c <= 255; ++c)
        line += codes({c});
    // The first run ends at position 255. This one goes on to position 383, so positions that are
    // themselves larger than a byte are covered too.
    for (int c = 255; c >= 1; c -= 2)  // every code again at another position
        line += codes({c});
    for (const QString& key : {kKey, common::logKey()}) {
        const QByteArray scrambled = common::ScrambleLogLine(line, key);
        ASSERT_EQ(scrambled.size(), line.size());
        // No scrambled byte may be zero: a sum that is a multiple of 255 has to come out as 255.
        EXPECT_FALSE(scrambled.contains('\0'));
        EXPECT_EQ(common::UnscrambleLogLine(scrambled, key), line);
    }
}

TEST(ScrambleLogLine, AThirtyCharacterLineTakes44BytesWithItsMarker)
{
    // One byte for each character: 30 for the text and 14 for the marker, with no line end, which
    // the scrambling does not add.
    EXPECT_EQ(common::ScrambleLogLine(QString(30, u'x') + kMarker, common::logKey()).size(), 44);
}

// Gives each test a log folder of its own. GoogleTest builds a new fixture object for every test,
// so no records carry over from one to the next.
class WriteErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        common::setLogTool(QStringLiteral("Drevik Dadir Rovu DB Converter"));
        // The folder is handed over with its closing separator.
        common::setLogFolder(m_dir.path() + u'/');
    }
    // Runs before m_dir is destroyed, so the global log folder does not go on naming a deleted
    // directory.
    void TearDown() override { common::setLogFolder(QString()); }

    // The file exactly as stored, still scrambled. A log that cannot be opened gives an empty
    // array, the same as an empty log.
    QByteArray logBytes() const
    {
        QFile f(common::logFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

TEST_F(WriteErrorLogTest, ARecordHasItsEightLinesEachScrambledWithCrLf)
{
    // The bounds are a second wider on either side, so that a write close to the turn of a second
    // does not fail the test.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Chosen for two characters the code page does not hold as they are: the Farsi yeh and the
    // check mark.
    const QString description = QString::fromUtf16(u"جدول پیدا نشد ✓");
    common::WriteErrorLog(-2147217865, QString(), description, QStringLiteral("RecoverServicesTable"),
                          QStringLiteral("Form | frmMain"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // The arguments of WriteErrorLog are number, source, description, function and class, which is
    // not the order in which the record stores them.
    const auto records = testsupport::readErrorLog(common::logFilePath());
    ASSERT_EQ(records.size(), 1);
    const auto& r = records.front();
    EXPECT_EQ(r.project, QStringLiteral("Drevik Dadir Rovu DB Converter"));
    EXPECT_EQ(r.className, QStringLiteral("Form | frmMain"));
    EXPECT_EQ(r.subFunc, QStringLiteral("RecoverServicesTable"));
    EXPECT_EQ(r.errNum, QStringLiteral("-2147217865"));
    EXPECT_EQ(r.errSource, QString());
    // ی (Farsi yeh) is written as its best fit, ي; a sign the code page lacks comes back as "?".
    EXPECT_EQ(r.errDescription, QString::fromUtf16(u"جدول پيدا نشد ?"));

    const QStringList dateTime = r.dateTime.split(QStringLiteral(" - "));
    ASSERT_EQ(dateTime.size(), 2);
    // The C locale is used for parsing, so the result does not depend on the default locale of the
    // machine.
    const QLocale c = QLocale::c();
    const QDateTime written(c.toDate(dateTime[0], QLatin1String(common::kLogDateFormat)),
                            c.toTime(dateTime[1], QLatin1String(common::kLogTimeFormat)));
    ASSERT_TRUE(written.isValid()) << r.dateTime.toStdString();
    // The lower bound loses its milliseconds, because a time written in whole seconds would
    // otherwise look too early. A bound of 10:00:04.700 becomes 10:00:04.000.
    EXPECT_GE(written, before.addMSecs(-before.time().msec()));
    EXPECT_LE(written, after);

    // Every line takes its characters, its marker (two on the last) and CR LF; nothing else.
    const QString lines[] = {
        QStringLiteral("Project Name = ") + r.project,
        QStringLiteral("Class = ") + r.className,
        QStringLiteral("Sub-Func = ") + r.subFunc,
        QStringLiteral("ErrNum = ") + r.errNum,
        QStringLiteral("ErrSource = "),
        QStringLiteral("ErrDescription = ") + description,
        QStringLiteral("Date & time = ") + r.dateTime,
        QString(53, u'-') + kMarker,
    };
    // The raw description goes in, not the one read back, since ScrambleLogLine does the
    // conversion to the code page itself. Each line is scrambled on its own, so positions start
    // again at 1, and CR LF is added afterwards and stays readable. The last line has 53 + 14 + 14
    // = 81 bytes before its CR LF.
    QByteArray expected;
    for (const QString& line : lines)
        expected += common::ScrambleLogLine(line + kMarker, common::logKey()) + "\r\n";
    EXPECT_EQ(logBytes(), expected);
}

TEST_F(WriteErrorLogTest, ErrorNumbersAreWrittenInPlainDecimal)
{
    // Covers both signs, zero and the largest 32-bit value, which must come out without group
    // separators.
    for (const int n : {-1, 0, 53, 2147483647})
        common::WriteErrorLog(n, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    const auto records = testsupport::readErrorLog(common::logFilePath());
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].errNum, QStringLiteral("-1"));
    EXPECT_EQ(records[1].errNum, QStringLiteral("0"));
    EXPECT_EQ(records[2].errNum, QStringLiteral("53"));
    EXPECT_EQ(records[3].errNum, QStringLiteral("2147483647"));
}

TEST_F(WriteErrorLogTest, TwoRecordsFollowOneAnotherInTheSameFile)
{
    common::WriteErrorLog(1, QStringLiteral("a"), QStringLiteral("first"), QStringLiteral("p"), QStringLiteral("c"));
    const QByteArray one = logBytes();
    common::WriteErrorLog(2, QStringLiteral("b"), QStringLiteral("second"), QStringLiteral("p"), QStringLiteral("c"));
    // The second write may only append: the bytes of the first record have to stay as they were.
    EXPECT_TRUE(logBytes().startsWith(one));
    const auto records = testsupport::readErrorLog(common::logFilePath());
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].errDescription, QStringLiteral("first"));
    EXPECT_EQ(records[1].errDescription, QStringLiteral("second"));
}

TEST_F(WriteErrorLogTest, AnEmptyFolderMeansTheCurrentDirectory)
{
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    common::setLogFolder(QString());
    common::WriteErrorLog(5, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    // Put back before the check, so that a failing expectation cannot leave later tests in a
    // directory that is about to be deleted. The log is then looked up by its full path.
    QDir::setCurrent(saved);
    EXPECT_EQ(testsupport::readErrorLog(m_dir.filePath(QStringLiteral("ErrLog.vtxlog"))).size(), 1);
}

TEST_F(WriteErrorLogTest, ALogThatIsNoPlainFileIsLeftAloneAndNotWaitedOn)
{
    // A pipe without a reader would hold a writer's open; one with a reader would take the record.
    const testsupport::NamedPipe pipe(common::logFilePath());
    ASSERT_TRUE(pipe.made());
    common::WriteErrorLog(5, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    EXPECT_FALSE(pipe.released()) << "the open waited on the pipe";
    // O_NONBLOCK lets the reading end open at once although nobody is writing. From here on the
    // pipe has a reader, so a writer's open would succeed and only a look at the kind of file can
    // keep the record out.
    const int reader = ::open(QFile::encodeName(common::logFilePath()).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    common::WriteErrorLog(5, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    char byte = 0;
    // read gives 0 when no writer holds the pipe and -1 when one does but has sent nothing. Only a
    // 1 means that part of a record arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the record went into the pipe";
    ::close(reader);
}

TEST_F(WriteErrorLogTest, AMissingFolderGivesNoFileAndNoComplaint)
{
    const QString missing = m_dir.filePath(QStringLiteral("gone"));
    common::setLogFolder(missing + u'/');
    // A missing folder is the one failure here that has to stay silent; the tests below expect a
    // message for the others.
    testing::internal::CaptureStderr();
    common::WriteErrorLog(5, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The folder must not be created for the log's sake either.
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

std::string strerrorText(int error)
{
    // Copied into a string at once, because a later strerror call may overwrite the text it
    // returned.
    return std::strerror(error);
}

// The lines of what was written to the standard error.
QStringList saidLines(const std::string& said)
{
    // Skipping empty parts drops the piece after the final newline, so the size of the list is the
    // number of messages.
    return QString::fromLocal8Bit(said).split(u'\n', Qt::SkipEmptyParts);
}

// A log that takes no record is said once on the standard error, with its path and the reason,
// and said again when the reason changes; the program goes on.
TEST_F(WriteErrorLogTest, ALogThatTakesNoRecordIsSaidOnceWithItsPathAndReason)
{
    const auto write = [] {
        common::WriteErrorLog(5, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    };
    // A folder makes the open itself fail, so the system's text is expected. /dev/zero would
    // accept every write, so it has to be refused for what it is.
    const struct {
        const char* what;
        std::function<bool(const QString& log)> make;  // false: the case cannot be made here
        std::string reason;
    } cases[] = {
        {"a folder in its place", [](const QString& log) { return QDir().mkdir(log); }, strerrorText(EISDIR)},
        {"a link to /dev/zero", [](const QString& log) { return QFile::link(QStringLiteral("/dev/zero"), log); },
         "it is no regular file"},
        {"a named pipe nobody reads",
         [](const QString& log) { return ::mkfifo(QFile::encodeName(log).constData(), 0600) == 0; },
         "it is no regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder gives each case a new log path. The last two cases share their reason, so
        // it is the changed path that gets the second of them said again.
        const QTemporaryDir folder;
        common::setLogFolder(folder.path() + u'/');
        ASSERT_TRUE(c.make(common::logFilePath()));
        testing::internal::CaptureStderr();
        // Three failed writes with the same path and reason must leave a single line.
        for (int i = 0; i < 3; ++i)
            write();
        const QStringList said = saidLines(testing::internal::GetCapturedStderr());
        ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("Drevik Dadir Rovu DB Converter: "))) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(common::logFilePath())) << said[0].toStdString();
        EXPECT_TRUE(said[0].endsWith(QString::fromStdString(c.reason))) << said[0].toStdString();
    }

    // Another reason at the same path is said again.
    const QTemporaryDir folder;
    common::setLogFolder(folder.path() + u'/');
    ASSERT_TRUE(QDir().mkdir(common::logFilePath()));
    testing::internal::CaptureStderr();
    write();
    ASSERT_TRUE(QDir().rmdir(common::logFilePath()));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), common::logFilePath()));
    write();
    write();
    // Three writes and two messages: the folder, then the link, while the second write to the link
    // repeats a known reason and stays silent.
    EXPECT_EQ(saidLines(testing::internal::GetCapturedStderr()).size(), 2);
}

// A program folder on a read-only mount: the log cannot be made there.
TEST_F(WriteErrorLogTest, AReadOnlyFolderIsSaid)
{
    // Mounting needs rights that an ordinary test run may lack, in which case the test is skipped
    // and not failed.
    testsupport::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of the test's own: " << disk.failure().toStdString();
    // MS_REMOUNT changes the flags of the mount that already stands there, so the disk is made
    // writable first and turned read-only afterwards.
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(disk.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    common::setLogFolder(disk.path() + u'/');
    testing::internal::CaptureStderr();
    common::WriteErrorLog(5, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    // Another error number, yet no second message: what counts is the log's path and the reason,
    // not the record that was lost.
    common::WriteErrorLog(6, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    const QStringList said = saidLines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said[0].contains(common::logFilePath())) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QString::fromStdString(strerrorText(EROFS)))) << said[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(common::logFilePath()));
}

// A full disk: the record is cut back off, and the reason is said.
TEST_F(WriteErrorLogTest, AFullDiskIsSaidAndLeavesNoPartOfTheRecord)
{
    testsupport::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "no disk of the test's own: " << disk.failure().toStdString();
    common::setLogFolder(disk.path() + u'/');
    {
        // The block closes the filler before the log is written. The file stays on the disk and
        // keeps it full.
        QFile filler(disk.path() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        // flush is needed because QFile buffers: write alone could report success for bytes that
        // never reached the disk. At 4096 bytes a block, 64 KiB is used up after 16 blocks at
        // most.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    testing::internal::CaptureStderr();
    common::WriteErrorLog(5, QStringLiteral("s"), QStringLiteral("d"), QStringLiteral("p"), QStringLiteral("c"));
    const QStringList said = saidLines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said[0].contains(common::logFilePath())) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QString::fromStdString(strerrorText(ENOSPC)))) << said[0].toStdString();
    // The size is also 0 for a file that does not exist, so it does not matter whether an empty
    // log stays behind.
    EXPECT_EQ(QFileInfo(common::logFilePath()).size(), 0);
}

}  // namespace
