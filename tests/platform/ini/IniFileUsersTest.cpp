// Writes of a profile file by other users than root: its owner, a user who may write it but
// cannot give a copy its owner or group, and such writers stopped midway.
#include "platform/ini/IniFile.h"

#include "support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kWriter = 65533;  // a user of no group but its own
constexpr uid_t kOther = 65534;

const QByteArray kHead = "[pjc]\r\nPC-07=";

// Enough other lines that a write takes a while, every one of them to be kept.
QByteArray otherLines()
{
    QByteArray tail = "\r\nPC-08=5\r\n\r\n[other]\r\n";
    for (int i = 0; i < 20000; ++i)
        tail += "k" + QByteArray::number(i) + "=" + QByteArray::number(i * 7) + "\r\n";
    return tail;
}
const QByteArray kTail = otherLines();

QByteArray withTotal(long long total)
{
    return kHead + QByteArray::number(total) + kTail;
}

// The file as a reader may find it: the old or a new one, whole.
bool whole(const QByteArray& bytes)
{
    if (!bytes.startsWith(kHead) || !bytes.endsWith(kTail) || bytes.size() <= kHead.size() + kTail.size())
        return false;
    const QByteArray total = bytes.mid(kHead.size(), bytes.size() - kHead.size() - kTail.size());
    return std::all_of(total.begin(), total.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Writer {
    const char* name;
    uid_t writer;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool written;  // else refused: a copy could not keep the owner or the group
};

const Writer kWriters[] = {
    {"root, a file of another user", kRoot, kOther, kOther, 0640, true},
    {"a user, its own file", kWriter, kWriter, kWriter, 0660, true},
    {"a user, its own file of a group it is not in", kWriter, kWriter, kOther, 0666, false},
    {"a user, another user's file of its group", kWriter, kOther, kWriter, 0664, false},
    {"a user, another user's file open to all", kWriter, kOther, kOther, 0666, false},
};

class IniFileUsersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "only root can give files away and start a writer as another user";
        ASSERT_TRUE(dir.isValid());
        // A folder every writer may write in, and the writer where every user may run it.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        ASSERT_TRUE(QFile::copy(QStringLiteral(PROFILE_WRITER_EXE), writerExe));
        ASSERT_EQ(::chmod(QFile::encodeName(writerExe).constData(), 0755), 0);
    }

    void put(const Writer& w, const QByteArray& bytes)
    {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        ASSERT_EQ(::chown(encoded().constData(), w.owner, w.group), 0);
        ASSERT_EQ(::chmod(encoded().constData(), w.mode), 0);
    }
    QByteArray contents() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QByteArray encoded() const { return QFile::encodeName(path); }

    void expectOwnerGroupAndMode(const Writer& w) const
    {
        struct stat st {};
        ASSERT_EQ(::stat(encoded().constData(), &st), 0);
        EXPECT_EQ(st.st_uid, w.owner);
        EXPECT_EQ(st.st_gid, w.group);
        EXPECT_EQ(st.st_mode & 07777, w.mode);
    }

    // Starts the writer as the user, for `count` writes (0: until it is killed); a write past
    // `sizeLimit` bytes of a file kills it, at that byte.
    std::unique_ptr<QProcess> startWriter(uid_t user, long long count, rlim_t sizeLimit = RLIM_INFINITY)
    {
        auto p = std::make_unique<QProcess>();
        p->setChildProcessModifier([user, sizeLimit] {
            if (user != kRoot && (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
                ::_exit(99);
            const rlimit limit{sizeLimit, sizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(98);
        });
        p->start(writerExe, {path, QStringLiteral("pjc"), QStringLiteral("PC-07"), QString::number(count)});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // Reads the file again and again while the writer runs; the number of reads that were not whole.
    int brokenReadsWhileRunning(QProcess& p) const
    {
        int broken = 0;
        for (int reads = 0; reads < 1000000 && !p.waitForFinished(0); ++reads)
            if (!whole(contents()))
                ++broken;
        EXPECT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(60000));
        return broken;
    }

    QStringList filesBeside() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.removeAll(QStringLiteral("stpjbs.dll"));
        names.removeAll(QStringLiteral("ProfileWriter"));
        return names;
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("stpjbs.dll"));
    QString writerExe = dir.filePath(QStringLiteral("ProfileWriter"));
};

TEST_F(IniFileUsersTest, EveryWriteIsWholeAndKeepsOwnerGroupModeAndLinesOrIsRefused)
{
    constexpr int kWrites = 50;
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        put(w, withTotal(0));
        const auto p = startWriter(w.writer, kWrites);
        EXPECT_EQ(brokenReadsWhileRunning(*p), 0);
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), w.written ? 0 : 1);
        const QByteArray said = p->readAllStandardOutput();
        if (!w.written) {
            EXPECT_TRUE(said.contains("Unable to write to " + encoded())) << said.toStdString();
            EXPECT_TRUE(said.contains("another user or group")) << said.toStdString();
        }
        EXPECT_TRUE(contents() == withTotal(w.written ? kWrites : 0)) << contents().left(40).toStdString();
        expectOwnerGroupAndMode(w);
        EXPECT_EQ(filesBeside(), QStringList());
    }
}

TEST_F(IniFileUsersTest, AWriterKilledAtAnyByteLeavesTheOldFileWhole)
{
    // Killed by its file size limit: at the first byte it writes, and halfway through the file.
    for (const rlim_t limit : {rlim_t{0}, rlim_t(withTotal(0).size() / 2)})
        for (const Writer& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + ", killed after byte " + std::to_string(limit));
            put(w, withTotal(0));
            const auto p = startWriter(w.writer, 1, limit);
            EXPECT_TRUE(p->waitForFinished(60000));
            EXPECT_TRUE(w.written ? p->exitStatus() == QProcess::CrashExit : p->exitCode() == 1);
            EXPECT_TRUE(contents() == withTotal(0)) << contents().size() << " bytes";
            expectOwnerGroupAndMode(w);
            EXPECT_EQ(filesBeside(), QStringList());
        }
}

TEST_F(IniFileUsersTest, AWriterKilledAtRandomMomentsLeavesAWholeFile)
{
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        put(w, withTotal(0));
        long long highest = 0;
        for (int round = 0; round < 15; ++round) {
            const auto p = startWriter(w.writer, 0);
            // Once it has made its first write (or been refused), at a moment within the next few.
            ASSERT_TRUE(testsupport::eventually([&] { return p->canReadLine() || p->waitForReadyRead(10); }, 30000));
            QThread::usleep(QRandomGenerator::global()->bounded(30000));
            p->kill();
            ASSERT_TRUE(p->waitForFinished(10000));
            const QByteArray bytes = contents();
            ASSERT_TRUE(whole(bytes)) << "round " << round << ": " << bytes.size() << " bytes";
            highest =
                std::max(highest, bytes.mid(kHead.size(), bytes.size() - kHead.size() - kTail.size()).toLongLong());
        }
        EXPECT_EQ(highest > 0, w.written);
        expectOwnerGroupAndMode(w);
        // The new copy takes a name of its own before it is renamed over the file: a kill in that
        // instant may leave it beside the file, under that name and no other.
        QStringList beside = filesBeside();
        beside.removeIf([](const QString& name) {
            return QRegularExpression(QStringLiteral("^stpjbs\\.dll\\.\\w{6}$")).match(name).hasMatch();
        });
        EXPECT_EQ(beside, QStringList());
    }
}

TEST_F(IniFileUsersTest, AFolderThatGivesItsGroupToNewFilesChangesNoGroup)
{
    const Writer rootsFile{"root's file", kRoot, kRoot, kRoot, 0644, true};
    put(rootsFile, withTotal(0));
    ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), kRoot, kOther), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02777), 0);
    ASSERT_TRUE(
        platform::WritePrivateProfileString(QStringLiteral("pjc"), QStringLiteral("PC-07"), QStringLiteral("3"), path));
    EXPECT_TRUE(contents() == withTotal(3));
    expectOwnerGroupAndMode(rootsFile);
}

}  // namespace
