// The demo's news endpoint stand-in, asked the way the program asks.
#include "agents/newsboard/uCommunication.h"
#include "agents/newsboard/uStringFuncs.h"

#include "platform/http/HttpClient.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using namespace newsboard;

class NewsEndpoint : public ::testing::Test {
protected:
    // Starts the stand-in on a free port; its first output line names its address.
    QUrl start(const QStringList& extra = {})
    {
        process.start(QStringLiteral("python3"),
                      QStringList{QStringLiteral(NEWS_ENDPOINT), QStringLiteral("--port"), QStringLiteral("0")} + extra);
        if (!process.waitForStarted(10000))
            return {};
        // Output may arrive in parts, so this waits for a whole line. It also stops when the
        // process ends or is silent for ten seconds; without an address in the line, the match
        // below fails.
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(http://\\S+)")).match(QString::fromUtf8(process.readLine()));
        return m.hasMatch() ? QUrl(m.captured(1)) : QUrl();
    }
    void TearDown() override
    {
        process.kill();
        // Waiting after the kill lets the process be gone before its QProcess is destroyed.
        process.waitForFinished(5000);
    }

    QProcess process;
};

TEST_F(NewsEndpoint, AnswersWithPersianRecords)
{
    const QUrl url = start();
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.path(), NewsPath.toString());
    auto client = CreateNewsHttp();
    const QString reply = GetNews(*client, url);
    ASSERT_EQ(CopyLeft(reply, 2), QStringLiteral("OK")) << reply.toStdString();
    const QStringList pieces = SplitPieces(reply, PieceSeparator.toString());
    ASSERT_GE(pieces.size(), 4);
    // Piece 0 is the OK mark, so record positions start at 1.
    for (int i = 1; i < pieces.size(); ++i) {
        const auto cells = NewsRowCells(pieces[i], i);
        ASSERT_TRUE(cells);
        EXPECT_TRUE((*cells)[2].contains(QRegularExpression(QStringLiteral("[\u0600-\u06FF]")))) << i;
        EXPECT_TRUE((*cells)[4].startsWith(QStringLiteral("https://"))) << i;
    }
}

TEST_F(NewsEndpoint, ReportsItsOwnErrorAndRefusesOtherRequests)
{
    const QUrl url = start({QStringLiteral("--error"), QStringLiteral("سرویس موقتا در دسترس نیست")});
    ASSERT_TRUE(url.isValid());
    auto client = CreateNewsHttp();
    EXPECT_EQ(GetNews(*client, url), QStringLiteral("سرویس موقتا در دسترس نیست"));
    QUrl other = url;
    other.setPath(QStringLiteral("/other"));
    EXPECT_TRUE(GetNews(*client, other).contains(QStringLiteral("404")));
}

}  // namespace
