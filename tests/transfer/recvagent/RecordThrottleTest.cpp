#include "transfer/recvagent/RecordThrottle.h"

#include "support/FakeClock.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using recvagent::Record;
using recvagent::RecordThrottle;

class Throttle : public ::testing::Test {
protected:
    static constexpr std::int64_t kQuietMs = 60000;
    static constexpr int kPerSecond = 4;

    // The records that stand for all `written`: each one itself and the ones it says were left out.
    std::int64_t accounted() const
    {
        static const QRegularExpression more(QStringLiteral("\\((\\d+) more "));
        std::int64_t total = 0;
        for (const Record& r : written) {
            ++total;
            for (auto m = more.globalMatch(r.description); m.hasNext();)
                total += m.next().captured(1).toLongLong();
        }
        return total;
    }

    // At most kPerSecond in each second since the throttle was made.
    void expectAFewASecond() const
    {
        std::map<std::int64_t, int> perSecond;
        for (const std::int64_t ms : writtenAtMs)
            ++perSecond[(ms - kStartMs) / 1000];
        for (const auto& [second, count] : perSecond)
            EXPECT_LE(count, kPerSecond) << "second " << second;
    }

    static QString address(int n) { return QStringLiteral("127.2.%1.%2").arg(n / 250).arg(n % 250 + 1); }
    static Record refusal(const QString& peer)
    {
        return Record{QStringLiteral("SckReceiveFile_DataArrival"), 6, QStringLiteral("negative size from ") + peer};
    }

    static constexpr std::int64_t kStartMs = 1000;
    testsupport::FakeClock clock{QDateTime(QDate(2015, 12, 26), QTime(10, 0)), kStartMs};
    std::vector<Record> written;
    std::vector<std::int64_t> writtenAtMs;
    RecordThrottle throttle{&clock, kQuietMs, kPerSecond, [this](const Record& r) {
                                written.push_back(r);
                                writtenAtMs.push_back(clock.monotonicMs());
                            }};
};

// 5,000 addresses in 5 s, each refused once: a few records a second, and every refusal told of.
TEST_F(Throttle, ManyPeersTogetherWriteAFewRecordsASecond)
{
    for (int sent = 0; sent < 5000; ++sent, clock.advanceMs(1)) {
        throttle.record(address(sent), refusal(address(sent)));
        if (sent % 1000 == 999)
            throttle.tick();
    }
    clock.advanceMs(1000);
    throttle.tick();
    expectAFewASecond();
    EXPECT_LE(written.size(), size_t(6 * kPerSecond));
    // The record that stands for the others is one of them, as it was, with their number.
    const Record& summary = written.back();
    EXPECT_EQ(summary.procName, "SckReceiveFile_DataArrival");
    EXPECT_EQ(summary.number, 6);
    EXPECT_TRUE(summary.description.startsWith("negative size from 127.2."));
    EXPECT_TRUE(summary.description.contains("more records caused by peers left out before it"))
        << summary.description.toStdString();

    // A quiet time later every one of them has been told of, and the next one is written at once.
    clock.advanceMs(kQuietMs);
    throttle.tick();
    clock.advanceMs(1000);
    throttle.tick();
    EXPECT_EQ(accounted(), 5000);
    const size_t before = written.size();
    throttle.record(QStringLiteral("10.0.0.1"), refusal(QStringLiteral("10.0.0.1")));
    EXPECT_EQ(written.size(), before + 1);
    EXPECT_EQ(written.back().description, "negative size from 10.0.0.1");
    expectAFewASecond();
}

// Each peer's own bound still holds beside the bound over all: one peer again and again writes
// one record, then one a quiet time later saying how many were left out.
TEST_F(Throttle, OnePeerAgainAndAgainWritesOnceAQuietTime)
{
    for (int i = 0; i < 100; ++i)
        throttle.record(QStringLiteral("10.0.0.1"), refusal(QStringLiteral("10.0.0.1")));
    ASSERT_EQ(written.size(), 1u);
    clock.advanceMs(kQuietMs);
    throttle.tick();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written.back().description.endsWith("(98 more of this kind left out since the last record)"));
    EXPECT_EQ(accounted(), 100);
}

// Many peers again and again for longer than the quiet time: what each peer's kind held back comes
// due together, and the bound over all still holds.
TEST_F(Throttle, KindsComingDueTogetherStayBounded)
{
    int sent = 0;
    for (int second = 0; second < 70; ++second) {
        for (int i = 0; i < 200; ++i, ++sent)
            throttle.record(address(i), refusal(address(i)));
        clock.advanceMs(1000);
        throttle.tick();
    }
    clock.advanceMs(kQuietMs);
    for (int second = 0; second < 3; ++second) {
        clock.advanceMs(1000);
        throttle.tick();
    }
    EXPECT_EQ(accounted(), sent);
    expectAFewASecond();
}

}  // namespace
