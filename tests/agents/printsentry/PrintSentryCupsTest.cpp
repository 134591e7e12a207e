// PrintSentry against a real print server: the pages the server's filters count are the pages added.
#include "PrivateCupsd.h"
#include "ProcessFixture.h"

#include "platform/ini/IniFile.h"

#include <QDeadlineTimer>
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
    testsupport::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Office"))) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Front"))) << cupsd.error().toStdString();
    env.insert(QStringLiteral("CUPS_SERVER"), cupsd.socketPath());

    QProcess& sentry = start({kToken});
    EXPECT_FALSE(sentry.waitForFinished(500));

    // Two copies of three pages are six; every job comes from this machine.
    const int jobs[] = {
        cupsd.print(QStringLiteral("Office"), 3, 2),
        cupsd.print(QStringLiteral("Front"), 1),
        cupsd.print(QStringLiteral("Office"), 2),
        cupsd.print(QStringLiteral("Front"), 4),
    };
    for (int id : jobs)
        ASSERT_GT(id, 0) << cupsd.error().toStdString();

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
