// A counts file that an editor saved with a UTF-8 byte-order mark, against a real print server:
// the pages of a job are added to the total the file already holds, in its one section.
#include "ProcessFixture.h"

#include "support/Eventually.h"
#include "support/PrivateCupsd.h"

#include <QFile>

namespace {

using testsupport::PrivateCupsd;

constexpr int kCountedMs = 90000;  // a loaded machine prints slowly

class PrintSentryCountsBom : public testsupport::ProcessFixture {
protected:
    QByteArray counts() const
    {
        QFile f(countsFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

TEST_F(PrintSentryCountsBom, PagesAreAddedToTheTotalAfterTheMarkAndTheFileKeepsOneSection)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    {
        QFile f(countsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mark + "[pjc]\r\nPC-A=4\r\nPC-B=10\r\n");
    }
    PrivateCupsd cupsd({.logEveryRequest = true, .keepHistory = true, .refuseSubscriptions = false, .addresses = {}});
    ASSERT_TRUE(cupsd.start()) << cupsd.error().toStdString();
    ASSERT_TRUE(cupsd.addQueue(QStringLiteral("Office"))) << cupsd.error().toStdString();
    m_env.insert(QStringLiteral("CUPS_SERVER"), cupsd.socketPath());
    QProcess& sentry = start({QStringLiteral(PRINTSENTRY_TOKEN)});
    ASSERT_TRUE(
        testsupport::eventually([&] { return cupsd.requestsLogged(QStringLiteral("Get-Notifications")) > 0; }, 30000))
        << cupsd.log().toStdString();

    const int id = cupsd.submit({.queue = QStringLiteral("Office"),
                                 .pages = 2,
                                 .copies = 1,
                                 .declaredPages = 0,
                                 .clientName = QStringLiteral("PC-B"),
                                 .address = {},
                                 .hold = false});
    ASSERT_GT(id, 0) << cupsd.error().toStdString();
    ASSERT_TRUE(testsupport::eventually([&] { return cupsd.pagesLogged(id) == 2; }, kCountedMs))
        << cupsd.log().toStdString();
    // The file as the server reads it: the earlier total and the job's two pages in one line.
    const QByteArray expected = "[pjc]\r\nPC-A=4\r\nPC-B=12\r\n";
    EXPECT_TRUE(testsupport::eventually([&] { return counts() == expected; }, kCountedMs)) << counts().toStdString();
    touch(endSignal());
    EXPECT_TRUE(endedCleanly(sentry, 5000));
    EXPECT_EQ(counts().toStdString(), expected.toStdString());
}

}  // namespace
