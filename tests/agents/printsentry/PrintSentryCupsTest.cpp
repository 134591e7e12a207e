// PrintSentry against a real print server: the pages the server's filters count are the pages added.
#include "PrivateCupsd.h"
#include "ProcessFixture.h"

#include "platform/ini/IniFile.h"
#include "support/Eventually.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

namespace {

const QString kToken = QStringLiteral(PRINTSENTRY_TOKEN);

class PrintSentryCups : public testsupport::ProcessFixture {
protected:
    QString total(const QString& client) const
    {
        return platform::IniFile(countsFile()).ReadString(QStringLiteral("pjc"), client, QStringLiteral("none"));
    }
};

TEST_F(PrintSentryCups, EveryFinishedJobAddsExactlyThePagesItPrinted)
{
    testsupport::PrivateCupsd cupsd(true);
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    const QString queues[] = {QStringLiteral("Office"), QStringLiteral("Front")};
    for (const QString& queue : queues) {
        ASSERT_TRUE(cupsd.addQueue(queue)) << cupsd.error().toStdString();
        // Held until PrintSentry polls: a job that ends before it ever looks is none of its business.
        ASSERT_TRUE(cupsd.stopQueue(queue)) << cupsd.error().toStdString();
    }
    m_env.insert(QStringLiteral("CUPS_SERVER"), cupsd.socketPath());

    // Two copies of three pages are six; every job comes from this machine.
    const int jobs[] = {
        cupsd.print(queues[0], 3, 2),
        cupsd.print(queues[1], 1),
        cupsd.print(queues[0], 2),
        cupsd.print(queues[1], 4),
    };
    for (int id : jobs)
        ASSERT_GT(id, 0) << cupsd.error().toStdString();

    QProcess& sentry = start({kToken});
    const int before = cupsd.requestsLogged(QStringLiteral("Get-Jobs"));
    ASSERT_TRUE(testsupport::eventually([&] { return cupsd.requestsLogged(QStringLiteral("Get-Jobs")) >= before + 3; }, 30000));
    for (const QString& queue : queues)
        ASSERT_TRUE(cupsd.startQueue(queue)) << cupsd.error().toStdString();

    const QDeadlineTimer deadline(90000);
    while (total(QStringLiteral("localhost")) != QStringLiteral("13") && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_EQ(total(QStringLiteral("localhost")), QStringLiteral("13")) << cupsd.log().toStdString();
    for (int id : jobs)
        EXPECT_FALSE(cupsd.jobActive(id)) << id;

    // Counted once: more polls add nothing.
    QThread::msleep(1000);
    EXPECT_EQ(total(QStringLiteral("localhost")), QStringLiteral("13"));

    touch(endSignal());
    EXPECT_TRUE(endedCleanly(sentry, 5000));
}

}  // namespace
