// Every table converter through a real run: the defaults of missing columns, values copied as
// stored, the operators' admin rule, the user credit table in every run, guest user codes.
#include "ConverterFixture.h"

#include "converter/core/frmMainTexts.h"

#include "converter/core/RovuDatabase.h"

#include "platform/ado/Connection.h"
#include "platform/ado/ConnectionPool.h"
#include "platform/ado/Recordset.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/StatusBar.h"
#include "support/LogReader.h"
#include "support/RewriteInPlace.h"
#include "support/SmallTmpfs.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace converter;
using namespace testsupport;
using platform::ado::Variant;

namespace {

class ConverterTest : public ConverterRunTest {
protected:
    // Selects an old database made of the statements and runs a conversion of what it holds.
    void convertFrom(const QStringList& statements, const QString& name = QStringLiteral("old.vdb"))
    {
        const QString path = folder.backup(name);
        makeDatabase(path, statements);
        harness.select(*window, path);
        window->btnOk_Click();
    }
};

// An old table with rows but none of the converter's columns.
QStringList bareTable(const char* table, int rows = 2)
{
    QStringList s{QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY, OldNote TEXT)").arg(QLatin1String(table))};
    for (int i = 0; i < rows; ++i)
        s << QStringLiteral("INSERT INTO %1 (OldNote) VALUES ('n%2')").arg(QLatin1String(table)).arg(i);
    return s;
}

// A converter window as ConverterRunTest's, over a folder on a small disk of the test's own; the
// old database lies elsewhere.
class ConverterFullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk.mounted())
            GTEST_SKIP() << "no disk of the test's own: " << disk.failure().toStdString();
        folder.emplace(disk.path());
        makeCurrentDatabase(*folder);
        harness.emplace(*folder);
        window = harness->makeWindow();
    }
    void TearDown() override
    {
        window.reset();
        platform::ado::closeIdleConnections();
    }

    SmallTmpfs disk{8 * 1024 * 1024};
    std::optional<ConverterFolder> folder;
    std::optional<ConverterHarness> harness;
    std::unique_ptr<frmMain> window;
    const QTemporaryDir elsewhere;
    const QString old = elsewhere.path() + QStringLiteral("/old.vdb");
};

struct Expected {
    const char* table;
    const char* column;
    Variant value;
};

}  // namespace

TEST_F(ConverterTest, MissingColumnsTakeTheirDefaults)
{
    QStringList old;
    for (const char* t : {"tblServiceS", "tblServicesSel", "tblStations", "tblStationsActivity", "tblUsers",
                          "tblUsersActivity", "tblWaitList", "tblUserCredit"})
        old += bareTable(t);
    convertFrom(old);
    ASSERT_EQ(status(), texts::Success.toString());

    const QDateTime runStart(QDate(2015, 12, 26), QTime(9, 5, 3));
    const Expected expected[] = {
        {"tblServiceS", "ServiceName", QStringLiteral("")},
        {"tblServiceS", "rDate", QStringLiteral("1394/10/05")},
        {"tblServicesSel", "sCount", std::int32_t(1)},
        {"tblServicesSel", "sDiscount", false},
        {"tblServicesSel", "PayGC", true},
        {"tblServicesSel", "sDate", QStringLiteral("")},
        {"tblStations", "usbEnabled", std::int32_t(1)},
        {"tblStations", "usbReadOnly", std::int32_t(0)},
        {"tblStations", "isOutOfNetwork", false},
        {"tblStations", "BandWidthRate", QStringLiteral("")},
        {"tblStations", "rDate", QStringLiteral("1394/10/05")},
        {"tblStationsActivity", "ResivedPrice", std::int32_t(0)},
        {"tblStationsActivity", "PayGC", true},
        {"tblStationsActivity", "NoCalcInReports", false},
        {"tblStationsActivity", "tOpereator", QStringLiteral("")},
        {"tblUsers", "isAdmin", false},
        {"tblUsers", "isCustom", false},
        {"tblUsers", "AllowViewSettings", true},
        {"tblUsers", "AllowMakeBackUp", true},
        {"tblUsers", "AllowRemoveDbData", false},
        {"tblUsers", "AllowViewClientProccess", false},
        {"tblUsers", "passWord", QStringLiteral("")},
        {"tblUsersActivity", "aTime", QStringLiteral("")},
        {"tblWaitList", "wDate", QStringLiteral("")},
        {"tblUserCredit", "UserTypeText", QStringLiteral("عضو")},
        {"tblUserCredit", "UserType", std::int32_t(1)},
        {"tblUserCredit", "userLastCredit", std::int32_t(0)},
        {"tblUserCredit", "tDate", QStringLiteral("")},
        {"tblUserCredit", "rDate", runStart.addSecs(3)},  // written after the run's pauses
        {"tblServicesSel", "nDateTime", runStart},
    };
    for (const Expected& e : expected) {
        const auto rows = current(e.table);
        ASSERT_EQ(rows.size(), 2) << e.table;
        for (const Row& row : rows)
            EXPECT_EQ(row.value(QLatin1String(e.column)), e.value) << e.table << "." << e.column;
    }
    // Columns without a default keep the current table's own.
    for (const Row& row : current(QStringLiteral("tblUserCredit"))) {
        EXPECT_TRUE(row.value(QStringLiteral("CreditChangeType")).isNull());
        EXPECT_TRUE(row.value(QStringLiteral("CreditChangeTypeText")).isNull());
    }
    for (const LogRecord& r : records())
        if (r.subFunc != QStringLiteral("Form_Load"))
            ADD_FAILURE() << r.subFunc.toStdString() << ": " << r.errDescription.toStdString();
}

TEST_F(ConverterTest, ValuesAreCopiedAsStoredNullIncluded)
{
    convertFrom({QStringLiteral("CREATE TABLE tblStations (ID INTEGER PRIMARY KEY, StationName TEXT, usbEnabled INTEGER, "
                                "isOutOfNetwork BOOLEAN, rDate TEXT, OldNote TEXT)"),
                 QStringLiteral("INSERT INTO tblStations (StationName, usbEnabled, isOutOfNetwork, rDate, OldNote) "
                                "VALUES ('PC-01', 0, 1, '1390/01/01', 'x')"),
                 QStringLiteral("INSERT INTO tblStations (StationName, usbEnabled, isOutOfNetwork, rDate) "
                                "VALUES (NULL, NULL, NULL, NULL)")});
    const auto rows = current(QStringLiteral("tblStations"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("StationName")).toString(), QStringLiteral("PC-01"));
    EXPECT_EQ(rows[0].value(QStringLiteral("usbEnabled")), Variant(std::int32_t(0)));
    EXPECT_EQ(rows[0].value(QStringLiteral("isOutOfNetwork")), Variant(true));
    EXPECT_EQ(rows[0].value(QStringLiteral("rDate")).toString(), QStringLiteral("1390/01/01"));
    for (const char* column : {"StationName", "usbEnabled", "isOutOfNetwork", "rDate"})
        EXPECT_TRUE(rows[1].value(QLatin1String(column)).isNull()) << column;
    // Defaults still fill what the old table lacks.
    EXPECT_EQ(rows[1].value(QStringLiteral("usbReadOnly")), Variant(std::int32_t(0)));
}

// Operators' names and passwords of any bytes, picked and converted with the window's own
// buttons: each reaches the current table as the bytes it is, stored as it was (text or blob).
TEST_F(ConverterTest, TextsOfAnyBytesAreCopiedAsTheyAreThroughTheWindow)
{
    struct Value {
        const char* what;
        const char* literal;
        const char* hex;
        const char* storage;
    };
    const Value values[] = {
        {"Windows-1256 text written by another tool", "CAST(x'C8E1D3' AS TEXT)", "C8E1D3", "text"},
        {"a password ending in a byte of another code page", "CAST(x'70617373C8' AS TEXT)", "70617373C8", "text"},
        {"a blob", "x'C8E1D3'", "C8E1D3", "blob"},
        {"a blob of UTF-8 text", "x'706173730A'", "706173730A", "blob"},
        {"an embedded NUL", "CAST(x'700073' AS TEXT)", "700073", "text"},
        {"4-byte characters", "CAST(x'F09F9880F09D849E' AS TEXT)", "F09F9880F09D849E", "text"},
        {"a leading byte-order mark", "CAST(x'EFBBBF70' AS TEXT)", "EFBBBF70", "text"},
        {"Persian text", "'رمز'", "D8B1D985D8B2", "text"},
    };
    const QString old = folder.backup(QStringLiteral("bytes.vdb"));
    QStringList statements{QStringLiteral("CREATE TABLE tblUsers (ID INTEGER PRIMARY KEY, UserName TEXT, passWord TEXT, "
                                          "uName VARCHAR(50))")};
    for (const Value& v : values)
        statements << QStringLiteral("INSERT INTO tblUsers (UserName, passWord, uName) VALUES (%1, %1, %1)")
                          .arg(QString::fromUtf8(v.literal));
    makeDatabase(old, statements);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    platform::CommonDialog::setNextAnswer(old);
    QTest::mouseClick(window->btnSelectPath, Qt::LeftButton);
    ASSERT_TRUE(window->chkOperators->isChecked());
    QTest::mouseClick(window->btnOk, Qt::LeftButton);
    EXPECT_EQ(status(), texts::Success.toString());
    for (const LogRecord& r : records())
        if (r.subFunc != QStringLiteral("Form_Load"))
            ADD_FAILURE() << r.subFunc.toStdString() << ": " << r.errDescription.toStdString();

    platform::ado::Connection cn;
    cn.Open(RovuConnectionText(folder.currentDb()));
    platform::ado::Recordset rs;
    QStringList read;
    for (const char* column : {"UserName", "passWord", "uName"})
        read << QStringLiteral("hex(%1) AS h%1, typeof(%1) AS k%1").arg(QLatin1String(column));
    rs.Open(QStringLiteral("SELECT %1 FROM tblUsers ORDER BY rowid").arg(read.join(u',')), cn,
            platform::ado::adOpenKeyset, platform::ado::adLockReadOnly);
    ASSERT_EQ(rs.RecordCount(), static_cast<std::int32_t>(std::size(values)));
    for (const Value& v : values) {
        for (const char* column : {"UserName", "passWord", "uName"}) {
            SCOPED_TRACE(testing::Message() << v.what << " in " << column);
            const QString c = QLatin1String(column);
            const std::string storedHex = rs.fields()(QStringLiteral("h") + c).Value().toString().toStdString();
            const std::string storedAs = rs.fields()(QStringLiteral("k") + c).Value().toString().toStdString();
            EXPECT_EQ(storedHex, v.hex);
            EXPECT_EQ(storedAs, v.storage);
        }
        rs.MoveNext();
    }
}

TEST_F(ConverterTest, ClockDefaultsAreTakenPerRowWhileTheRunStampsStay)
{
    // A run that crosses midnight: the clock moves on for every reading.
    harness.clock.setNow(QDateTime(QDate(2015, 12, 26), QTime(23, 59, 58)));
    QStringList old = bareTable("tblStationsActivity", 4);
    old += bareTable("tblStations", 1);
    const QString path = folder.backup(QStringLiteral("old.vdb"));
    makeDatabase(path, old);
    auto services = harness.services();
    struct TickingClock final : platform::Clock {
        FakeClock* inner;
        QDateTime now() const override
        {
            inner->advanceMs(1000);
            return inner->now();
        }
        std::int64_t monotonicMs() const override { return inner->monotonicMs(); }
    } ticking;
    ticking.inner = &harness.clock;
    services.clock = &ticking;
    frmMain w(services);
    harness.select(w, path);
    w.btnOk_Click();

    const auto activity = readRows(folder.currentDb(), QStringLiteral("tblStationsActivity"));
    ASSERT_EQ(activity.size(), 4);
    QSet<QDateTime> stamps;
    for (const Row& row : activity)
        stamps.insert(row.value(QStringLiteral("nDateTime")).toDate());
    EXPECT_EQ(stamps.size(), 4);
    EXPECT_EQ(activity.back().value(QStringLiteral("nDateTime")).toDate().date(), QDate(2015, 12, 27));
    // The Shamsi stamp is the run's start, also after midnight.
    EXPECT_EQ(readRows(folder.currentDb(), QStringLiteral("tblStations"))[0].value(QStringLiteral("rDate")).toString(),
              QStringLiteral("1394/10/05"));
}

TEST_F(ConverterTest, MissingPermissionsFollowEachOperatorsOwnAdminFlag)
{
    struct Case {
        const char* type;
        const char* value;
        bool rowIsAdmin;
        bool logged;
    };
    const Case cases[] = {
        {"BOOLEAN", "1", true, false},     {"BOOLEAN", "0", false, false},   {"INTEGER", "-1", true, false},
        {"INTEGER", "0", false, false},    {"INTEGER", "1", true, false},    {"TEXT", "'TRUE'", true, false},
        {"TEXT", "'false'", false, false}, {"TEXT", "'2'", true, false},     {"TEXT", "'0'", false, false},
        {"BOOLEAN", "NULL", false, false}, {"TEXT", "'maybe'", false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // An administrator first, so a row that must not be one shows that rows do not leak.
        convertFrom(
            {QStringLiteral("CREATE TABLE tblUsers (ID INTEGER PRIMARY KEY, UserName TEXT, isAdmin %1)")
                 .arg(QLatin1String(c.type)),
             QStringLiteral("INSERT INTO tblUsers (UserName, isAdmin) VALUES ('boss', 1)"),
             QStringLiteral("INSERT INTO tblUsers (UserName, isAdmin) VALUES ('op', %1)").arg(QLatin1String(c.value))},
            QStringLiteral("ops%1.vdb").arg(n++));
        const auto rows = current(QStringLiteral("tblUsers"));
        ASSERT_EQ(rows.size(), 2) << c.value;
        EXPECT_EQ(rows[0].value(QStringLiteral("AllowRemoveDbData")), Variant(true)) << c.value;
        EXPECT_EQ(rows[1].value(QStringLiteral("AllowRemoveDbData")), Variant(c.rowIsAdmin)) << c.type << " " << c.value;
        EXPECT_EQ(rows[1].value(QStringLiteral("AllowChangeSettings")), Variant(c.rowIsAdmin)) << c.value;
        // The six that every operator may do.
        EXPECT_EQ(rows[1].value(QStringLiteral("AllowCloseStations")), Variant(true)) << c.value;
        EXPECT_EQ(rows[1].value(QStringLiteral("isCustom")), Variant(false)) << c.value;
        const auto log = records();
        const auto logged = std::count_if(log.begin(), log.end(), [](const LogRecord& r) {
            return r.subFunc == QStringLiteral("RecoverOperatorsTable");
        });
        EXPECT_EQ(logged > 0, c.logged) << c.value;
        QFile::remove(folder.logFile());
    }
}

TEST_F(ConverterTest, TheUserCreditTableIsReplacedWhateverBoxIsTicked)
{
    convertFrom(
        {QStringLiteral("CREATE TABLE tblServiceS (ID INTEGER PRIMARY KEY, ServiceName TEXT)"),
         QStringLiteral("CREATE TABLE tblUserCredit (ID INTEGER PRIMARY KEY, UserCode TEXT, CreditChangeType INTEGER)"),
         QStringLiteral("INSERT INTO tblUserCredit (UserCode, CreditChangeType) VALUES ('u1', 2)")});
    const auto rows = current(QStringLiteral("tblUserCredit"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("UserCode")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(rows[0].value(QStringLiteral("CreditChangeType")), Variant(std::int32_t(2)));
}

TEST_F(ConverterTest, AnOldDatabaseWithoutUserCreditLeavesItAlone)
{
    const auto before = current(QStringLiteral("tblUserCredit"));
    ASSERT_FALSE(before.isEmpty());
    convertFrom(bareTable("tblWaitList"));
    EXPECT_EQ(current(QStringLiteral("tblUserCredit")), before);
}

TEST_F(ConverterTest, AProbeThatFailedForAMomentDoesNotDefaultRealValues)
{
    QStringList old = bareTable("tblWaitList");
    old << QStringLiteral("CREATE TABLE tblServiceS (ID INTEGER PRIMARY KEY, ServiceName TEXT, sPrice INTEGER)")
        << QStringLiteral("INSERT INTO tblServiceS (ServiceName, sPrice) VALUES ('real', 700)");
    const QString path = folder.backup(QStringLiteral("old.vdb"));
    makeDatabase(path, old);
    harness.select(*window, path);
    const auto before = current(QStringLiteral("tblServiceS"));
    // The probes of the services table cannot read the file; the run's own connection can.
    harness.onPause = [&](double) {
        if (harness.pauses.size() == 1)
            window->txtBuPath->setText(folder.backup(QStringLiteral("gone.vdb")));
    };
    window->chkGuestUsers->setChecked(false);
    window->btnOk_Click();
    EXPECT_EQ(current(QStringLiteral("tblServiceS")), before);
    EXPECT_EQ(status(), texts::Failure.toString());
}

TEST_F(ConverterTest, AFullDiskStopsTheTableAndLeavesItWhollyAsItWas)
{
    QStringList old{QStringLiteral("CREATE TABLE tblStationsActivity (ID INTEGER PRIMARY KEY, StationName TEXT, "
                                   "tOpereator TEXT)"),
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                   "INSERT INTO tblStationsActivity (StationName, tOpereator) "
                                   "SELECT printf('PC-%04d', i), hex(randomblob(60)) FROM n")};
    old += bareTable("tblWaitList");
    const QString path = folder.backup(QStringLiteral("old.vdb"));
    makeDatabase(path, old);
    harness.select(*window, path);
    const auto before = current(QStringLiteral("tblStationsActivity"));
    ASSERT_FALSE(before.isEmpty());
    // The current database may not grow from the first pause on: the disk is full.
    harness.onPause = [&](double) {
        if (harness.pauses.size() != 1)
            return;
        platform::ado::Recordset pages;
        pages.Open(QStringLiteral("PRAGMA page_count"), *window->NewConnection);
        const auto count = pages.fields()(QStringLiteral("page_count")).Value().toInt32();
        pages.Close();
        window->NewConnection->Execute(QStringLiteral("PRAGMA max_page_count = %1").arg(count));
    };
    window->btnOk_Click();

    EXPECT_EQ(current(QStringLiteral("tblStationsActivity")), before);
    EXPECT_EQ(status(), texts::Failure.toString());
    // One record for the refused row, none for rows written after it or for a commit.
    const auto log = records();
    const auto activity = std::count_if(log.begin(), log.end(), [](const LogRecord& r) {
        return r.subFunc == QStringLiteral("RecoverStationActivityTable");
    });
    EXPECT_EQ(activity, 1);
    // The tables after it still run, each in its own transaction.
    EXPECT_EQ(current(QStringLiteral("tblWaitList")).size(), 2);
}

// A disk the table fills has no room for the record of its failure either, until the rollback
// has given back what the table took.
TEST_F(ConverterFullDisk, TheRecordOfATableTheDiskHadNoRoomForIsWrittenAfterItsRollback)
{
    // Its station activity needs some 3 MB.
    QStringList statements{QStringLiteral("CREATE TABLE tblStationsActivity (ID INTEGER PRIMARY KEY, StationName TEXT, "
                                          "tOpereator TEXT)"),
                           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                          "INSERT INTO tblStationsActivity (StationName, tOpereator) "
                                          "SELECT printf('PC-%04d', i), hex(randomblob(500)) FROM n")};
    statements += bareTable("tblWaitList");
    makeDatabase(old, statements);
    harness->select(*window, old);
    const auto before = readRows(folder->currentDb(), QStringLiteral("tblStationsActivity"));
    ASSERT_FALSE(before.isEmpty());

    // A log that must take room of its own for the record (the window's start wrote the
    // missing style files into it), and all but 256 KB of the disk taken: room for the log
    // and the small table, not for the big one.
    QFile::remove(folder->logFile());
    const QStorageInfo free(disk.path());
    QFile filler(disk.path() + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const qint64 keep = 256 * 1024;
    ASSERT_GT(free.bytesAvailable(), keep);
    const QByteArray block(64 * 1024, 'f');
    for (qint64 left = free.bytesAvailable() - keep; left > 0; left -= block.size())
        ASSERT_EQ(filler.write(block.constData(), std::min<qint64>(left, block.size())),
                  std::min<qint64>(left, block.size()));
    filler.close();
    ASSERT_LT(QStorageInfo(disk.path()).bytesAvailable(), 2 * keep);

    window->btnOk_Click();
    EXPECT_EQ(window->StatusBar->findPane(1001)->text(), texts::Failure.toString());
    EXPECT_EQ(readRows(folder->currentDb(), QStringLiteral("tblStationsActivity")), before);
    // The small table after it had the room the rollback gave back.
    EXPECT_EQ(readRows(folder->currentDb(), QStringLiteral("tblWaitList")).size(), 2);
    const auto log = readErrorLog(folder->logFile());
    const auto activity = std::count_if(log.begin(), log.end(), [](const LogRecord& r) {
        return r.subFunc == QStringLiteral("RecoverStationActivityTable");
    });
    EXPECT_EQ(activity, 1) << QFileInfo(folder->logFile()).size() << " bytes of log";
}

// A disk with no room at all: every table stays as it was, the log takes no record, and the
// standard error says why, once.
TEST_F(ConverterFullDisk, ALogTheDiskHasNoRoomForIsSaidOnTheStandardError)
{
    makeDatabase(old, bareTable("tblStations") + bareTable("tblWaitList"));
    harness->select(*window, old);
    const auto stations = readRows(folder->currentDb(), QStringLiteral("tblStations"));
    const auto waiting = readRows(folder->currentDb(), QStringLiteral("tblWaitList"));

    QFile::remove(folder->logFile());
    {
        QFile filler(disk.path() + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    ASSERT_EQ(QStorageInfo(disk.path()).bytesAvailable(), 0);

    testing::internal::CaptureStderr();
    window->btnOk_Click();
    const QStringList said =
        QString::fromLocal8Bit(testing::internal::GetCapturedStderr()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(window->StatusBar->findPane(1001)->text(), texts::Failure.toString());
    EXPECT_EQ(readRows(folder->currentDb(), QStringLiteral("tblStations")), stations);
    EXPECT_EQ(readRows(folder->currentDb(), QStringLiteral("tblWaitList")), waiting);
    EXPECT_TRUE(readErrorLog(folder->logFile()).isEmpty());
    ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_TRUE(said[0].contains(folder->logFile())) << said[0].toStdString();
    EXPECT_TRUE(said[0].endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << said[0].toStdString();
}

// Written over while its rows are read (in place as rsync --inplace and dd conv=notrunc do, or
// put back with its size and time, or another file moved over it), each with the rows of a copy
// of the same database, the old file would give a table of both versions. The guest table's
// pauses between its rows are where the file is written.
TEST_F(ConverterTest, AnOldFileWrittenWhileItsTableIsCopiedLeavesThatTableAsItWas)
{
    constexpr int kGuests = 1500;
    const QString sameShape = QStringLiteral("UPDATE tblGuestUsers SET gName = 'new' || substr(gName, 4)");
    // Shorter rows on pages of other places; the file keeps its size (no vacuum).
    const QString otherShape = QStringLiteral("UPDATE tblGuestUsers SET gName = 'new' || substr(gName, 4, 700)");
    const struct {
        const char* what;
        std::function<bool(const QString& path, const QString& replacement)> write;
        QString replacementRows;
    } cases[] = {
        {"written over in place, not truncated", overwriteInPlace, sameShape},
        {"rewritten in place, size and time kept", rewriteInPlaceKeepingSizeAndTime, sameShape},
        {"rewritten in place with rows of another shape, size and time kept", rewriteInPlaceKeepingSizeAndTime,
         otherShape},
        {"another file moved over it",
         [](const QString& p, const QString& r) {
             return std::rename(QFile::encodeName(r).constData(), QFile::encodeName(p).constData()) == 0;
         },
         sameShape},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.backup(QStringLiteral("guests%1.vdb").arg(n));
        const QString replacement = folder.backup(QStringLiteral("replacement%1.vdb").arg(n++));
        makeDatabase(path, {QStringLiteral("CREATE TABLE tblGuestUsers (ID INTEGER PRIMARY KEY, gName TEXT)"),
                            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                           "%1) INSERT INTO tblGuestUsers (gName) "
                                           "SELECT printf('old-%04d-', i) || hex(randomblob(1000)) FROM n")
                                .arg(kGuests)});
        // Both written after the copy, so that they keep one size.
        ASSERT_TRUE(QFile::copy(path, replacement));
        execute(path, {QStringLiteral("UPDATE tblGuestUsers SET gName = 'old' || substr(gName, 4)")});
        execute(replacement, {c.replacementRows});
        // Rows of another shape may take fewer pages: the file is filled up to the old one's size,
        // past the pages its header counts.
        if (QFileInfo(replacement).size() < QFileInfo(path).size()) {
            ASSERT_TRUE(QFile::resize(replacement, QFileInfo(path).size()));
        }
        ASSERT_EQ(QFileInfo(replacement).size(), QFileInfo(path).size());

        harness.select(*window, path);
        window->chkServices->setChecked(false);
        const auto before = current(QStringLiteral("tblGuestUsers"));
        QFile::remove(folder.logFile());
        harness.pauses.clear();
        bool written = false;
        harness.onPause = [&](double) {
            if (harness.pauses.size() == kGuests / 2)
                written = c.write(path, replacement);
        };
        window->btnOk_Click();
        harness.onPause = nullptr;
        ASSERT_TRUE(written);

        EXPECT_EQ(status(), texts::Failure.toString());
        EXPECT_EQ(current(QStringLiteral("tblGuestUsers")), before);
        // Its one record tells of the change, not of what reading the changed file met.
        const auto log = records();
        const auto guests = std::find_if(log.begin(), log.end(), [](const LogRecord& r) {
            return r.subFunc == QStringLiteral("RecoverGuestUsersTable");
        });
        ASSERT_NE(guests, log.end());
        EXPECT_EQ(std::count_if(guests, log.end(),
                                [](const LogRecord& r) { return r.subFunc == QStringLiteral("RecoverGuestUsersTable"); }),
                  1);
        EXPECT_EQ(guests->errDescription.toStdString(),
                  "The old database was written while the table tblGuestUsers was copied; it was left as it was.");

        // The file as it now stands, left alone during a run, converts whole.
        harness.select(*window, path);
        window->btnOk_Click();
        EXPECT_EQ(status(), texts::Success.toString());
        const auto after = current(QStringLiteral("tblGuestUsers"));
        ASSERT_EQ(after.size(), kGuests);
        const auto fromNew = std::count_if(after.begin(), after.end(), [](const Row& r) {
            return r.value(QStringLiteral("gName")).toString().startsWith(u"new-");
        });
        EXPECT_EQ(fromNew, kGuests);
    }
}

TEST_F(ConverterTest, TheOutcomeCountsEveryLostRowAndValue)
{
    const QString users = QStringLiteral("CREATE TABLE tblUsers (ID INTEGER PRIMARY KEY, UserName TEXT, isAdmin TEXT)");
    const QString services =
        QStringLiteral("CREATE TABLE tblServiceS (ID INTEGER PRIMARY KEY, ServiceName TEXT, sPrice TEXT)");
    const struct {
        const char* name;
        QStringList old;
        QStringList currentSetup;
        QString procedure;  // the converter whose record tells of the loss
        int lostRecords;    // records of writes that did not reach the current table
    } cases[] = {
        // No truth value, and refused by the current Boolean column: the row is written without it.
        {"an isAdmin the current column refuses",
         {users, QStringLiteral("INSERT INTO tblUsers (UserName, isAdmin) VALUES ('op', 'yes')")},
         {},
         QStringLiteral("RecoverOperatorsTable"),
         1},
        {"a value the current column refuses",
         {services, QStringLiteral("INSERT INTO tblServiceS (ServiceName, sPrice) VALUES ('tea', 'cheap')")},
         {},
         QStringLiteral("RecoverServicesTable"),
         1},
        // Bytes that are no text of this system's go into no other column than a text column.
        {"bytes of another code page the current number column refuses",
         {services,
          QStringLiteral("INSERT INTO tblServiceS (ServiceName, sPrice) VALUES ('tea', CAST(x'C8E1D3' AS TEXT))")},
         {},
         QStringLiteral("RecoverServicesTable"),
         1},
        {"a blob in isAdmin, which the current Boolean column refuses",
         {users, QStringLiteral("INSERT INTO tblUsers (UserName, isAdmin) VALUES ('op', x'31')")},
         {},
         QStringLiteral("RecoverOperatorsTable"),
         1},
        {"a row the current table refuses",
         {services, QStringLiteral("INSERT INTO tblServiceS (ServiceName, sPrice) VALUES ('bad', '5')")},
         {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tblServiceS WHEN NEW.ServiceName = 'bad' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END")},
         QStringLiteral("RecoverServicesTable"),
         1},
    };
    int n = 0;
    for (const auto& c : cases) {
        execute(folder.currentDb(), c.currentSetup);
        convertFrom(c.old, QStringLiteral("outcome%1.vdb").arg(n++));
        EXPECT_EQ(status(), texts::Failure.toString()) << c.name;
        EXPECT_EQ(harness.beeps.kinds.back(), platform::MB_ICONERROR) << c.name;
        // Each keeps the row-by-row rule: the row is still written, or only it is lost.
        const bool operators = c.procedure == QStringLiteral("RecoverOperatorsTable");
        const auto rows = current(operators ? QStringLiteral("tblUsers") : QStringLiteral("tblServiceS"));
        ASSERT_EQ(rows.size(), c.currentSetup.isEmpty() ? 1 : 0) << c.name;
        if (operators) {
            EXPECT_TRUE(rows[0].value(QStringLiteral("isAdmin")).isNull());
            EXPECT_EQ(rows[0].value(QStringLiteral("AllowRemoveDbData")), Variant(false));
        }
        // The lost write has its record, naming the column or the row it lost.
        const auto log = records();
        const auto lost = std::count_if(log.begin(), log.end(), [&](const LogRecord& r) {
            return r.subFunc == c.procedure &&
                   (r.errDescription.contains(u"isAdmin") || r.errDescription.contains(u"sPrice") ||
                    r.errDescription.contains(u"refused"));
        });
        EXPECT_EQ(lost, c.lostRecords) << c.name;
        QFile::remove(folder.logFile());
    }
}
