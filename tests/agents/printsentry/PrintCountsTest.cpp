/*
 * Checks the helpers behind the page totals without a form or a print server: tables pair input
 * texts and numbers with the expected reading of addresses, integers, client names and job pages,
 * and further tests cover job rows and reverse names. The table loops go on after a mismatch, so
 * each check prints its input. In the HostNames tests a fake clock decides how old an answer is,
 * while lookups run beside the caller in real time, which is why answer has to poll. RealLookups
 * depends on the name resolution of the machine it runs on.
 */
#include "agents/printsentry/HostNames.h"
#include "agents/printsentry/JobRows.h"
#include "agents/printsentry/PrintCounts.h"

#include "support/FakeClock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <future>

namespace {

using namespace printsentry;

// Three dots must part four integer texts, none above 255. The parts are read as integers, so a
// sign or a hex prefix passes, while an empty part, a letter or a trailing blank does not.
TEST(PrintCountsTest, IPv4Addresses)
{
    const struct {
        const char* text;
        bool ipv4;
    } cases[] = {
        {"1.2.3.4", true},    {"255.255.255.255", true}, {"1.2.3.-1", true},  // no lower bound
        {"0x1.2.3.4", true},  {"1.2.345", false},        {"1.2.3.4.5", false},
        {"256.1.1.1", false}, {"1.2.3.4 ", false},       {"1.2.3.a", false},
        {"1.2..3", false},    {"1.2.3", false},          {"100.100.100.1000", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIPv4Address(QString::fromLatin1(c.text)), c.ipv4) << c.text;
}

// An IPv6 text may end in an IPv4 part, but a plain IPv4 address is refused here, as are brackets
// and blanks around the address.
TEST(PrintCountsTest, IPv6Addresses)
{
    for (const char* text : {"fd00::2", "::1", "2001:db8::8:800:200c:417a", "::ffff:192.0.2.1"})
        EXPECT_TRUE(isIPv6Address(QString::fromLatin1(text))) << text;
    for (const char* text : {"", "PC-07", "1.2.3.4", "[v1.fd00::2]", "fd00::2 ", "fd00:::2", "fd00::g"})
        EXPECT_FALSE(isIPv6Address(QString::fromLatin1(text))) << text;
}

// Leading blanks, one sign and a hex prefix ($, 0x or X) are accepted; anything after the digits
// is not. A value out of range gives no value instead of wrapping: $80000000 is 2147483648, one
// past INT_MAX, and must not turn into INT_MIN.
TEST(PrintCountsTest, IntegerTexts)
{
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"-5", -5},
        {"  17", 17},
        {"+8", 8},
        {"$1F", 31},
        {"0x1f", 31},
        {"X10", 16},
        {"-0x10", -16},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", {}},
        {"$80000000", {}},
        {"", {}},
        {"12 ", {}},
        {"1a", {}},
        {"+", {}},
        {"0x", {}},
        {" ", {}},
        {"1.5", {}},
        {"\xd9\xa3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readInteger32(QString::fromUtf8(c.text)), c.value) << c.text;

    // Dots are dropped first.
    EXPECT_TRUE(IsIntegerText(QStringLiteral("1.234")));
    EXPECT_TRUE(IsIntegerText(QStringLiteral("-5")));
    EXPECT_FALSE(IsIntegerText(QString()));
    EXPECT_FALSE(IsIntegerText(QStringLiteral("12 ")));
    EXPECT_FALSE(IsIntegerText(QStringLiteral("1a")));
    // Without its dot the text is empty, and an empty text is no integer.
    EXPECT_FALSE(IsIntegerText(QStringLiteral(".")));

    // The digits of LLONG_MIN are one more than LLONG_MAX, so a reader that gathered them as a
    // positive number and negated it last would overflow here.
    EXPECT_EQ(readIntegerText(QStringLiteral("-9223372036854775808"), LLONG_MIN, LLONG_MAX), LLONG_MIN);
    EXPECT_EQ(readIntegerText(QStringLiteral("9223372036854775808"), LLONG_MIN, LLONG_MAX), std::nullopt);
}

TEST(PrintCountsTest, CountOccurrences)
{
    EXPECT_EQ(CountOccurrences(QStringLiteral("a.b.c"), QStringLiteral(".")), 2);
    EXPECT_EQ(CountOccurrences(QString(), QStringLiteral(".")), 0);
    EXPECT_EQ(CountOccurrences(QStringLiteral("..."), QStringLiteral(".")), 3);
    // Each find drops only the first character of what it found, so matches may overlap.
    EXPECT_EQ(CountOccurrences(QStringLiteral("aaa"), QStringLiteral("aa")), 2);
    // An empty text would match at every position, so it counts as no occurrence.
    EXPECT_EQ(CountOccurrences(QStringLiteral("abc"), QString()), 0);
}

// Blanks are trimmed first, then one leading pair of slashes or backslashes is dropped. That order
// lets a tab before the pair pass, and keeps a blank that follows it.
TEST(PrintCountsTest, ClientTextsAndKeys)
{
    const struct {
        const char* machine;
        const char* client;
    } clients[] = {
        {"\\\\PC-07", "PC-07"},   {"//PC-07", "PC-07"},         {" PC-07 ", "PC-07"},
        {"\\\\ PC-07", " PC-07"},  // not trimmed again
        {"\\PC-07", "\\PC-07"},   {"\t\\\\PC-07\r\n", "PC-07"}, {"", ""},
    };
    for (const auto& c : clients)
        EXPECT_EQ(clientTextOf(QString::fromLatin1(c.machine)), QString::fromLatin1(c.client)) << c.machine;

    // A key must stay one readable name before the '=' of its line, so '=', brackets and line
    // breaks each become an underscore, and a blank key becomes a single one. In "\t#PC" the tab
    // is replaced, so the '#' no longer leads and stays; in " ;PC-Evil" the space stays and the
    // mark is replaced.
    const struct {
        const char* key;
        const char* safe;
    } keys[] = {
        {"PC-07", "PC-07"},
        {"PC=07", "PC_07"},
        {"[pjc]", "_pjc_"},
        {"a\r\nb", "a__b"},
        {"", "_"},
        {"  ", "_"},
        // A leading comment mark, also after blanks, and one further on, which hides nothing.
        {";PC-Evil", "_PC-Evil"},
        {"#PC-Evil", "_PC-Evil"},
        {" ;PC-Evil", " _PC-Evil"},
        {"\t#PC", "_#PC"},
        {";;PC", "_;PC"},
        {"PC;07#", "PC;07#"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(safeClientKey(QString::fromLatin1(k.key)), QString::fromLatin1(k.safe)) << k.key;
}

// The larger of total and printed pages, at least 1, times the copies, at least 1: total 2, copies
// 3 and printed 5 give 5 * 3 = 15. The last row would be 2^60 and stops at 4294967295 * 32767.
TEST(PrintCountsTest, PagesOfAJob)
{
    const struct {
        std::int64_t total, copies, printed, pages;
    } cases[] = {
        {3, 2, 0, 6},
        {0, 0, 0, 1},
        {2, 3, 5, 15},
        {1, -3, 1, 1},
        {4294967295LL, 32767, 0, 4294967295LL * 32767},  // past 32 bits, and no further
        {1LL << 40, 1LL << 20, 0, 4294967295LL * 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jobPages(c.total, c.copies, c.printed), c.pages) << c.total << "/" << c.copies << "/" << c.printed;
}

// The words do not follow the bits: in 0x1100 COMPLETE (0x1000) comes before DELETED (0x100). Each
// word brings its own trailing blank, the last one too.
TEST(JobRowsTest, StatusWordsInTheirOwnOrder)
{
    EXPECT_EQ(StatusText(0x1090), QStringLiteral("PRINTING PRINTED COMPLETE "));
    EXPECT_EQ(StatusText(0x1100), QStringLiteral("COMPLETE DELETED "));
    EXPECT_EQ(StatusText(0x3), QStringLiteral("ERROR PAUSED "));
    EXPECT_EQ(StatusText(0x7FFF), QStringLiteral("ERROR PAUSED DELETING SPOOLING PRINTING OFFLINE PAPEROUT PRINTED "
                                                 "COMPLETE DELETED BLOCKED_DEVQ USER_INTERVENTION RESTART RETAINED "
                                                 "RENDERING_LOCALLY "));
    EXPECT_EQ(StatusText(0), QString());
    // The first bit above 0x7FFF has no word and adds nothing.
    EXPECT_EQ(StatusText(0x8000), QString());
}

TEST(JobRowsTest, TheValuesOfAJob)
{
    platform::JobInfo2 job;
    // Above INT_MAX, so an id held in a signed 32-bit field would come back negative.
    job.JobId = 4000000000u;
    job.pMachineName = QStringLiteral("\\\\PC-07");
    job.Status = 0x10;
    job.TotalPages = 3;
    job.PagesPrinted = 1;
    JobRow row;
    fillJobRow(row, job);
    EXPECT_EQ(row.Caption, QStringLiteral("\\\\PC-07"));
    EXPECT_EQ(row.totalPages, 3);
    EXPECT_EQ(row.copies, 1);  // no device settings
    EXPECT_EQ(row.printedPages, 1);
    EXPECT_EQ(row.status, QStringLiteral("PRINTING "));
    EXPECT_EQ(row.jobId, 4000000000u);
    // The row keeps the count as it came, even below zero; jobPages is what treats such a count as
    // one copy.
    job.dmCopies = -2;
    fillJobRow(row, job);
    EXPECT_EQ(row.copies, -2);
}

// Waits, within a bound, for an answer that is not "still looking".
std::optional<QString> answer(HostNames& names, const QString& address)
{
    // Measured in real time, because the fake clock stands still during the wait. Past the limit
    // the result is still nullopt, which fails the caller's comparison.
    const QDeadlineTimer deadline(10000);
    auto name = names.name(address);
    while (!name && !deadline.hasExpired()) {
        QThread::msleep(2);
        name = names.name(address);
    }
    return name;
}

TEST(HostNamesTest, AnswersAreTrimmedAndKeptForAWhile)
{
    testsupport::FakeClock clock;
    // Atomic because the lookup runs on another thread than the checks.
    std::atomic<int> lookups = 0;
    HostNames names(
        [&](const QString& a) {
            ++lookups;
            return a == QStringLiteral("192.168.1.20") ? QStringLiteral(" PC-20\r\n") : QString();
        },
        clock, 3000, 60000);
    EXPECT_EQ(answer(names, QStringLiteral("192.168.1.20")), QStringLiteral("PC-20"));
    // An empty text is an answer too, meaning no name, and is kept like a found one; nullopt means
    // that the lookup is still running.
    EXPECT_EQ(answer(names, QStringLiteral("192.168.1.21")), QString());
    clock.advanceMs(59000);
    EXPECT_EQ(names.name(QStringLiteral("192.168.1.20")), QStringLiteral("PC-20"));
    EXPECT_EQ(names.name(QStringLiteral("192.168.1.21")), QString());
    EXPECT_EQ(lookups, 2);
    // The clock now stands at exactly 60000 ms, where a kept answer has run out, so the next
    // question starts a third lookup.
    clock.advanceMs(1000);
    EXPECT_EQ(answer(names, QStringLiteral("192.168.1.21")), QString());
    EXPECT_EQ(lookups, 3);
}

TEST(HostNamesTest, ASlowResolverHoldsNothingUpAndCountsAsNoNameOnceTooLate)
{
    testsupport::FakeClock clock;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    HostNames names(
        [released](const QString&) {
            released.wait();
            return QStringLiteral("PC-20");
        },
        clock, 3000, 60000);
    // The lookup blocks until release is set, so this returns only because name does not wait for
    // it.
    EXPECT_EQ(names.name(QStringLiteral("192.168.1.20")), std::nullopt);
    clock.advanceMs(2999);
    EXPECT_EQ(names.name(QStringLiteral("192.168.1.20")), std::nullopt);
    // At 3000 ms the limit is reached, and the answer turns from nullopt to the empty text
    // although the lookup is still blocked.
    clock.advanceMs(1);
    EXPECT_EQ(names.name(QStringLiteral("192.168.1.20")), QString());
    // The late answer changes nothing while the first one is kept.
    release.set_value();
    // Gives the released lookup time to deliver; without the pause the check could pass before the
    // late answer arrived.
    QThread::msleep(20);
    EXPECT_EQ(names.name(QStringLiteral("192.168.1.20")), QString());
}

TEST(HostNamesTest, RealLookups)
{
    EXPECT_FALSE(HostNameFromIP(QStringLiteral("127.0.0.1")).isEmpty());
    EXPECT_EQ(HostNameFromIP(QStringLiteral("1.2.3.a")), QString());
    EXPECT_EQ(HostNameFromIP(QStringLiteral("255.255.255.255")), QString());
}

}  // namespace
