// The guest user table: its defaults, the user code rule and its pauses, and what a close of the
// window during those pauses leaves behind.
#include "ConverterFixture.h"

#include "converter/core/frmMainTexts.h"

#include "platform/forms/StatusBar.h"
#include "support/LogReader.h"
#include "tools/SampleDatabase.h"

#include <QCheckBox>

#include <gtest/gtest.h>

using namespace converter;
using namespace testsupport;
using platform::ado::Variant;

namespace {

// Runs whole conversions of an old database whose one table is the guest user table, then checks
// the rows, pauses and log records that result. convertGuests writes the old file, selects it and
// presses Ok; guests() reads the current database afterwards. The click returns when the run is
// over, so the clock, the pause hook and changes to the current table must be set before the call.
// The user code comes from the old gUserCode column if there is one, else from gNationalCode, else
// from the clock.
class GuestTest : public ConverterRunTest {
protected:
    // columns is a comma-separated list of names with types, so a type must not contain a comma
    // itself. An entry of values is the SQL for one row: strings bring their own quotes, and NULL
    // can be written as such.
    void convertGuests(const QString& columns, const QStringList& values)
    {
        QStringList s{QStringLiteral("CREATE TABLE tblGuestUsers (ID INTEGER PRIMARY KEY, %1)").arg(columns)};
        QStringList names;
        // The first word of each part is the name: "gUserCode TEXT, gNationalCode TEXT" gives
        // gUserCode and gNationalCode. ID is not among them and is left to the database.
        for (const QString& column : columns.split(u','))
            names << column.trimmed().section(u' ', 0, 0);
        for (const QString& v : values)
            s << QStringLiteral("INSERT INTO tblGuestUsers (%1) VALUES (%2)").arg(names.join(u','), v);
        const QString path = folder.backup(QStringLiteral("guests.vdb"));
        makeDatabase(path, s);
        harness.select(*window, path);
        // A ticked box shows that the table was found; without it the run would pass the guests
        // by. A failure here ends the helper, not the calling test.
        ASSERT_TRUE(window->chkGuestUsers->isChecked());
        window->btnOk_Click();
    }

    QList<Row> guests() const { return current(QStringLiteral("tblGuestUsers")); }
};

}  // namespace

TEST_F(GuestTest, AMigratedGuestGetsAThirtyDayAccountAllowedAtAllHours)
{
    convertGuests(QStringLiteral("gNationalCode TEXT"), {QStringLiteral("'0012345678'")});
    ASSERT_EQ(status(), texts::Success.toString());
    const auto rows = guests();
    ASSERT_EQ(rows.size(), 1);
    const Row& g = rows[0];
    // Midnight, because the start and end dates carry no time of day, while nDateTime keeps the
    // 9:05:03 of the clock.
    const QDateTime today(QDate(2015, 12, 26), QTime(0, 0));
    // 26 December 2015 is 1394/10/05 in the Shamsi calendar. That month has 30 days, so thirty
    // days later is the same day of the next month, 1394/11/05. Times are written without leading
    // zeros, so 9:05:03 becomes 9:5:3.
    const std::pair<const char*, Variant> expected[] = {
        {"gUserTypeText", QStringLiteral("مهمان")},
        {"gStateText", QStringLiteral("فعال")},
        {"gName", QStringLiteral("")},
        {"gStartDateShamsi", QStringLiteral("1394/10/05")},
        {"gEndDateShamsi", QStringLiteral("1394/11/05")},
        {"gRDate", QStringLiteral("1394/10/05")},
        {"gRTime", QStringLiteral("9:5:3")},
        {"gLastActivityShamsi", QStringLiteral("")},
        {"gPass", QStringLiteral("37260")},
        {"gInitialCredit", std::int32_t(0)},
        {"gMaxTrafficSpeed", std::int32_t(-1)},
        {"gFreeDLPerHourse", std::int32_t(10)},
        {"gFreeUPPerHourse", std::int32_t(10)},
        {"gGetPriceSettingFromGeneralSetting", true},
        {"gGetTrafficSettingFromGeneralSetting", true},
        {"gNoCalcUserTransaction", false},
        {"gWeekDayFriday", true},
        {"gMonthDay31", true},
        {"gTime0", true},
        {"gTime23", true},
        {"gAllStationAllowed", true},
        {"gStartDateMiladi", today},
        {"gEndDateMiladi", today.addDays(30)},
        {"nDateTime", QDateTime(QDate(2015, 12, 26), QTime(9, 5, 3))},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(g.value(QLatin1String(column)), value) << column;
    // No default: the current table's own.
    EXPECT_TRUE(g.value(QStringLiteral("gLastActivityMiladi")).isNull());
}

TEST_F(GuestTest, AnOldUserCodeIsCopiedEvenWhenEmptyOrNull)
{
    convertGuests(QStringLiteral("gUserCode TEXT, gNationalCode TEXT"),
                  {QStringLiteral("'u-1', 'n-1'"), QStringLiteral("'', 'n-2'"), QStringLiteral("NULL, 'n-3'")});
    const auto rows = guests();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("u-1"));
    // Compared as a Variant and not through toString, to keep an empty text apart from the null of
    // the next row.
    EXPECT_EQ(rows[1].value(QStringLiteral("gUserCode")), Variant(QStringLiteral("")));
    EXPECT_TRUE(rows[2].value(QStringLiteral("gUserCode")).isNull());
    // The national code was there to use, yet the user code stayed null: an existing gUserCode
    // column decides, whatever it holds.
    EXPECT_EQ(rows[2].value(QStringLiteral("gNationalCode")).toString(), QStringLiteral("n-3"));
    EXPECT_EQ(harness.pauses.size(), 8u);  // only the run's own
}

TEST_F(GuestTest, WithoutAUserCodeTheNationalCodeBecomesIt)
{
    convertGuests(QStringLiteral("gNationalCode TEXT"), {QStringLiteral("'111'"), QStringLiteral("NULL")});
    const auto rows = guests();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("111"));
    EXPECT_EQ(rows[0].value(QStringLiteral("gNationalCode")).toString(), QStringLiteral("111"));
    // The same holds for the national code: its column exists, so a null is taken over and no code
    // is made from the clock.
    EXPECT_TRUE(rows[1].value(QStringLiteral("gUserCode")).isNull());
    // Eight pauses belong to the run itself, so none was spent on a made code.
    EXPECT_EQ(harness.pauses.size(), 8u);
}

TEST_F(GuestTest, WithNeitherCodeEachGuestGetsAMadeCodeAndASecondsPause)
{
    convertGuests(QStringLiteral("gName TEXT"), {QStringLiteral("'a'"), QStringLiteral("'b'"), QStringLiteral("'c'")});
    const auto rows = guests();
    ASSERT_EQ(rows.size(), 3);
    // The clock: 2015-12-26 9:05:03, then one second per pause.
    EXPECT_EQ(rows[0].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("20151226953"));
    // The code is the date followed by hour, minute and second without zeros: 20151226 with 9, 5
    // and 3 gives 20151226953. The pause after it moves the clock on, so this row ends in 4.
    EXPECT_EQ(rows[1].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("20151226954"));
    EXPECT_EQ(rows[2].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("20151226955"));
    // Guards the range below, which reads three entries. The pauses for the codes come before
    // those of the run.
    ASSERT_GE(harness.pauses.size(), 3u);
    EXPECT_EQ(std::vector<double>(harness.pauses.begin(), harness.pauses.begin() + 3), std::vector<double>(3, 1.0));
}

TEST_F(GuestTest, AMadeCodeThatRepeatsWaitsForTheNextSecond)
{
    // 1:11:01 and 11:01:01 make the same code without leading zeros.
    harness.clock.setNow(QDateTime(QDate(2015, 12, 26), QTime(1, 11, 1)));
    harness.onPause = [&](double) {
        // The present pause is already counted when the hook runs, so 1 means the pause after the
        // first guest. The clock then jumps from the hour 1 to the hour 11.
        if (harness.pauses.size() == 1)
            harness.clock.setNow(QDateTime(QDate(2015, 12, 26), QTime(11, 1, 1)));
    };
    convertGuests(QStringLiteral("gName TEXT"), {QStringLiteral("'a'"), QStringLiteral("'b'")});
    const auto rows = guests();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("201512261111"));
    // At 11:01:01 the second guest would get 1111 after the date again, so it waits a second and
    // takes 1112 from 11:01:02.
    EXPECT_EQ(rows[1].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("201512261112"));
    // Two codes, one extra wait for the repeat, then the run's eight pauses.
    EXPECT_EQ(harness.pauses.size(), 3u + 8u);
}

TEST_F(GuestTest, AClosingWindowDuringTheCodePausesLeavesTheGuestsAsTheyWere)
{
    const auto before = guests();
    // With no guests at the start, the comparison at the end could not tell kept rows from deleted
    // ones.
    ASSERT_FALSE(before.isEmpty());
    harness.onPause = [&](double) {
        // The second pause falls after two of the three codes, so the close arrives with the work
        // on the guests half done.
        if (harness.pauses.size() == 2)
            window->close();
    };
    convertGuests(QStringLiteral("gName TEXT"), {QStringLiteral("'a'"), QStringLiteral("'b'"), QStringLiteral("'c'")});
    EXPECT_TRUE(harness.ended);
    // The rows are neither emptied nor partly replaced by the new guests.
    EXPECT_EQ(guests(), before);
}

TEST_F(GuestTest, AColumnTheCurrentTableLacksCostsOneRecordPerRowAndNothingElse)
{
    // Taken by value, as the column is removed from this copy before the table is made from it.
    for (sampledb::SampleTable table : sampledb::currentSchema()) {
        if (table.name != QStringLiteral("tblGuestUsers"))
            continue;
        table.columns.removeIf([](const sampledb::SampleColumn& c) { return c.name == QStringLiteral("gSpecialDates"); });
        // Dropping the table also removes the guests it held, so the two rows counted below are
        // the converted ones.
        execute(folder.currentDb(), {QStringLiteral("DROP TABLE tblGuestUsers"), sampledb::createTableText(table)});
    }
    convertGuests(QStringLiteral("gNationalCode TEXT"), {QStringLiteral("'1'"), QStringLiteral("'2'")});
    const auto rows = guests();
    ASSERT_EQ(rows.size(), 2);
    // The row is complete in its other columns: its national code 2 still became the user code.
    EXPECT_EQ(rows[1].value(QStringLiteral("gUserCode")).toString(), QStringLiteral("2"));
    const auto log = readErrorLog(folder.logFile());
    const auto guestRecords = std::count_if(log.begin(), log.end(), [](const LogRecord& r) {
        return r.subFunc == QStringLiteral("RecoverGuestUsersTable");
    });
    EXPECT_EQ(guestRecords, 2);
    // The guests all arrived, but the records alone are enough for the run to report failure.
    EXPECT_EQ(status(), texts::Failure.toString());
}
