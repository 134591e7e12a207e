// The news window against a local news endpoint: refreshes, failures, links, icons, layout
// and the end signal.
#include "agents/newsboard/StringGrid.h"
#include "agents/newsboard/frmMain.h"
#include "agents/newsboard/frmMainLayout.h"
#include "agents/newsboard/frmMainTexts.h"

#include "LocalHttpServer.h"
#include "support/AccessibleReader.h"
#include "support/Eventually.h"

#include "platform/forms/Fonts.h"

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace newsboard;

// Stands in for the real beep: each request is appended to a list, so a test can check the kind,
// the number and the order of beeps, and an empty list proves silence.
class RecordingBeeps : public platform::BeepSink {
public:
    void messageBeep(std::uint32_t kind) override { kinds.append(kind); }
    QList<std::uint32_t> kinds;
};

// Pieces are parted by [|], and records by |*|. The expected Row1 shows where the nine pieces go:
// 11 is the first cell, x1 the seventh, 0 the sixth, the title the third, the link the fifth, date
// and time are joined with " - " in the fourth, and x7 and x8 come last.
const QString Record1 = QStringLiteral("11[|]x1[|]0[|]خبر اول[|]https://example.com/1[|]1405/09/27[|]10:30[|]x7[|]x8");
// Its second and eighth pieces are empty and must still hold their places, so "z" lands in the
// last cell and the cells for the empty pieces stay blank. The -1 stands where Record1 has its
// image number.
const QString Record2 = QStringLiteral("12[|][|]-1[|]خبر دوم[|]https://example.com/2[|]1405/09/28[|]11:45[|][|]z");
// The second cell, "1", is not in the record: it is the record's place in the reply. The title
// gets five blanks in front.
const QStringList Row1 = {"11", "1", "     خبر اول", "1405/09/27 - 10:30", "https://example.com/1", "0", "x1",
                          "x7", "x8"};

// Each test gets its own server, folder and recorders. The form keeps a pointer to beeps and
// callbacks that capture the fixture, so it must be destroyed before the fixture; holding it in a
// local unique_ptr of the test body ensures that.
class NewsWindow : public ::testing::Test {
protected:
    // The faces the program draws with, as its start sets them up.
    static void SetUpTestSuite() { platform::substituteMissingFonts(); }
    // An empty newsUrl means the fixture's own server; only a test that needs another endpoint
    // passes one. The default read timeout of five seconds is long enough not to cut into the
    // tests that get an answer.
    std::unique_ptr<frmMain> makeForm(int readTimeoutMs = 5000, const QUrl& newsUrl = {})
    {
        frmMainServices services;
        services.newsUrl = newsUrl.isEmpty() ? server.url(QStringLiteral("/news/na.php")) : newsUrl;
        services.beeps = &beeps;
        services.openLink = [this](const QUrl& url) { opened.append(url); };
        services.requestEnd = [this] { ++endRequests; };
        // The trailing slash belongs to the folder, so the end signal is looked for at the same
        // path the tests build as dir.path() + "/BoardEnd.dll".
        services.appFolder = dir.path() + u'/';
        services.readTimeoutMs = readTimeoutMs;
        // A short interval lets a test see several checks within a few hundred milliseconds.
        services.endCheckMs = 100;
        return std::make_unique<frmMain>(std::move(services));
    }
    // The endpoint's replies are UTF-8 text in base64. Tests of bad replies call
    // server.setResponse themselves, to send a body or a status this helper cannot make.
    void answer(const QString& reply)
    {
        server.setResponse(LocalHttpServer::response(200, "OK", reply.toUtf8().toBase64()));
    }
    static QList<QStringList> rows(const frmMain& form)
    {
        QList<QStringList> result;
        // Grid row 0 is the header, so records start at 1 and the count is one more than the
        // records: two records give a count of 3. Note that cell() takes the column first.
        for (int row = 1; row < form.GW->rowCountWithHeader(); ++row) {
            QStringList cells;
            for (int col = 0; col < layout::ColumnCount; ++col)
                cells << form.GW->cell(col, row);
            result << cells;
        }
        return result;
    }

    QTemporaryDir dir;
    LocalHttpServer server;
    RecordingBeeps beeps;
    QList<QUrl> opened;
    int endRequests = 0;
};

// What a row without a record looks like. A null QString equals an empty one, so the comparison
// does not depend on which of the two a cell returns.
const QStringList Empty(layout::ColumnCount, QString());

TEST_F(NewsWindow, AnOkReplyFillsOneRowPerRecordPiece)
{
    struct Case {
        const char* name;
        QString reply;
        QList<QStringList> rows;
    };
    // The "2" follows from this record being second in the reply; a case that puts it elsewhere
    // must change that cell.
    QStringList row2 = {"12", "2", "     خبر دوم", "1405/09/28 - 11:45", "https://example.com/2", "-1", "", "", "z"};
    QStringList skippedThenRow2 = row2;
    // Only the start of the status counts, after leading blanks and line breaks. A separator with
    // nothing behind it adds no row, yet an empty piece with more pieces after it does take one.
    const Case cases[] = {
        {"status alone", QStringLiteral("OK"), {}},
        {"status and separator", QStringLiteral("OK|*|"), {}},
        {"two records", QStringLiteral("OK|*|") + Record1 + QStringLiteral("|*|") + Record2, {Row1, row2}},
        {"more after OK", QStringLiteral("OKAY 12|*|") + Record1, {Row1}},
        {"blanks before OK", QStringLiteral(" \r\n OK|*|") + Record1, {Row1}},
        {"empty and short pieces skipped",
         QStringLiteral("OK|*||*|abc|*|") + Record2,
         {Empty, Empty,
          [&] {
              // The reply splits into OK, an empty piece, "abc" and Record2. The two unusable
              // pieces keep their rows and their numbers, so Record2 sits in row 3 and is numbered
              // 3, not 1.
              QStringList r = row2;
              r[1] = QStringLiteral("3");
              return r;
          }()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = makeForm();
        answer(c.reply);
        form->FillNews();
        EXPECT_EQ(rows(*form), c.rows);
        EXPECT_TRUE(form->GW->isEnabled());
        // The four blanks of indent stay even when there is no status text, while the hint is
        // entirely empty.
        EXPECT_EQ(form->StatusPanel->text(), QStringLiteral("    "));
        EXPECT_EQ(form->statusHint(), QString());
        EXPECT_TRUE(beeps.kinds.isEmpty());
    }
    // Six cases and six requests: creating a form that is not shown asks the host for nothing, and
    // each FillNews asks once. It is an ASSERT because first() below needs a list that is not
    // empty.
    ASSERT_EQ(server.requests().size(), 6);
    EXPECT_EQ(server.requests().first().body, "rt=0");
    EXPECT_EQ(server.requests().first().path, "/news/na.php");
    EXPECT_EQ(server.requests().first().headers.value("cache-control"), "no-cache");
}

// Compare an OK reply without records, which leaves no record row and an enabled grid. A failure
// leaves one blank row and a disabled grid, so the two states can be told apart.
TEST_F(NewsWindow, AFailureShowsItsTextWithTheErrorBeepAndLeavesOneEmptyDisabledRow)
{
    quint16 closedPort = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
        // block, after its port has been read, so a later connection there is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    struct Case {
        const char* name;
        QByteArray response;
        QString status;  // what the panel shows after its four blanks
        // Set where the rest of the message varies, as with the port the local server happened to
        // get; then only the beginning is compared.
        bool startsWith;
    };
    // An empty response marks the case without a server. An empty or undecodable body gives no
    // text to show, so the panel holds just its indent, but the beep and the disabled grid still
    // report the failure. A redirect counts as a failure and is not followed.
    const Case cases[] = {
        {"lower-case ok", LocalHttpServer::response(200, "OK", QByteArray("ok|*|x").toBase64()),
         QStringLiteral("ok|*|x"), false},
        {"the endpoint's own error",
         LocalHttpServer::response(200, "OK", QStringLiteral("  سرویس در دست تعمیر است\n").toUtf8().toBase64()),
         QStringLiteral("سرویس در دست تعمیر است"), false},
        {"empty body", LocalHttpServer::response(200, "OK", ""), QString(), false},
        {"no base64", LocalHttpServer::response(200, "OK", "<html><body>error</body></html>"), QString(), false},
        {"not found", LocalHttpServer::response(404, "Not Found", "T0s="), QStringLiteral("The server 127.0.0.1:"), true},
        {"redirect", LocalHttpServer::response(301, "Moved Permanently", "", "Location: http://127.0.0.1:1/\r\n"),
         QStringLiteral("The server 127.0.0.1:"), true},
        {"no server", {}, QStringLiteral("Connection to 127.0.0.1:%1 refused.").arg(closedPort), false},
    };
    const QUrl nowhere(QStringLiteral("http://127.0.0.1:%1/news/na.php").arg(closedPort));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = makeForm(5000);
        // A list from before must not stay behind the failure.
        answer(QStringLiteral("OK|*|") + Record1 + QStringLiteral("|*|") + Record2);
        form->FillNews();
        // Makes sure there are two records for the failure to clear; otherwise the check for one
        // empty row would prove less.
        ASSERT_EQ(form->GW->rowCountWithHeader(), 3);
        // The address is fixed when a form is made, so this case needs a new form. It starts
        // without the loaded list and checks only how the failure is shown.
        if (c.response.isEmpty())
            form = makeForm(5000, nowhere);
        server.setResponse(c.response);
        // Drops whatever the first refresh recorded, so the final check sees exactly one beep from
        // the failing one.
        beeps.kinds.clear();
        form->FillNews();

        EXPECT_EQ(rows(*form), QList<QStringList>({Empty}));
        EXPECT_FALSE(form->GW->isEnabled());
        const QString shown = form->StatusPanel->text();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("    ")));
        if (c.startsWith)
            EXPECT_TRUE(shown.mid(4).startsWith(c.status)) << shown.toStdString();
        else
            EXPECT_EQ(shown.mid(4), c.status);
        EXPECT_EQ(form->statusHint(), shown.mid(4));
        EXPECT_EQ(beeps.kinds, QList<std::uint32_t>({platform::MB_ICONERROR}));
    }
}

// The second reply's first two pieces fill nothing, and their rows held Record1 and Record2
// before. Without the emptying, that old text would still stand in rows 1 and 2.
TEST_F(NewsWindow, ARefreshEmptiesEveryRowBeforeFilling)
{
    auto form = makeForm();
    answer(QStringLiteral("OK|*|") + Record1 + QStringLiteral("|*|") + Record2 + QStringLiteral("|*|") + Record1);
    form->FillNews();
    ASSERT_EQ(form->GW->rowCountWithHeader(), 4);
    answer(QStringLiteral("OK|*||*|abc|*|") + Record1);
    form->FillNews();
    EXPECT_EQ(rows(*form), QList<QStringList>({Empty, Empty, [] {
                                                   QStringList r = Row1;
                                                   r[1] = QStringLiteral("3");
                                                   return r;
                                               }()}));
}

// FillNews returns only when the refresh is over, but timers run while it waits. That is how a
// tick can arrive in the middle, and why the probe must be armed before the call.
TEST_F(NewsWindow, ATickDuringARefreshIsDroppedAndTheWindowKeepsWorking)
{
    auto form = makeForm();
    answer(QStringLiteral("OK|*|") + Record1);
    // The reply takes 600 ms and the probe fires at 200 ms, so it falls well inside the wait.
    server.setDelayMs(600);
    QString statusDuringWait;
    // Starts at the value the test rejects, so a probe that never ran fails the test.
    bool enabledDuringWait = true;
    QTimer::singleShot(200, [&] {
        statusDuringWait = form->StatusPanel->text();
        enabledDuringWait = form->GW->isEnabled();
        form->Timer1Timer();
    });
    form->FillNews();
    EXPECT_EQ(statusDuringWait, QStringLiteral("    لطفا صبر کنید..."));
    EXPECT_FALSE(enabledDuringWait);
    // One request, counted after the refresh has ended: the tick was neither sent at once nor kept
    // for later.
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(rows(*form), QList<QStringList>({Row1}));
    EXPECT_FALSE(form->refreshing());
}

TEST_F(NewsWindow, TheEndSignalEndsAWaitingRefreshAtOnce)
{
    server.setMode(LocalHttpServer::Mode::NeverAnswer);
    // With a read timeout of a minute, only the end signal can bring FillNews back within the five
    // seconds allowed below.
    auto form = makeForm(60000);
    const QString signal = dir.path() + QStringLiteral("/BoardEnd.dll");
    // The file has to appear after the form is made, since one already there is removed at
    // creation and does not end the program. The ASSERT leaves only the lambda, not the test.
    QTimer::singleShot(300, [&] {
        QFile file(signal);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    });
    QElapsedTimer elapsed;
    elapsed.start();
    form->FillNews();
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_EQ(endRequests, 1);
    // The form removes the signal once it has acted on it, so it cannot end the next start. The
    // missing beep shows that an ended refresh is not reported as a failure.
    EXPECT_FALSE(QFile::exists(signal));
    EXPECT_TRUE(beeps.kinds.isEmpty());
    // Once ending, no further refresh asks the host.
    form->Timer1Timer();
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(NewsWindow, ALeftoverEndSignalIsTakenAtCreation)
{
    const QString signal = dir.path() + QStringLiteral("/BoardEnd.dll");
    QFile(signal).open(QIODevice::WriteOnly);
    auto form = makeForm();
    EXPECT_FALSE(QFile::exists(signal));
    // Runs the event loop for about three check intervals, so an end request raised late by the
    // leftover file would be counted.
    QTest::qWait(300);
    EXPECT_EQ(endRequests, 0);
}

// A folder at the end signal's name is no signal: the window goes on, and the standard error
// (NewsBoard keeps no log) says why, once.
TEST_F(NewsWindow, AFolderNamedAsTheEndSignalDoesNotEndItAndIsSaidOnce)
{
    const QString signal = dir.path() + QStringLiteral("/BoardEnd.dll");
    ASSERT_TRUE(QDir().mkdir(signal));
    // Capturing begins before the form is made because creation already looks for the signal, so
    // the message may come then or at one of the three checks; the total must be one.
    testing::internal::CaptureStderr();
    auto form = makeForm();
    for (int tick = 0; tick < 3; ++tick)
        form->tmrCheckForEndTimer();
    const QStringList said =
        QString::fromLocal8Bit(testing::internal::GetCapturedStderr()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(endRequests, 0);
    EXPECT_TRUE(QFileInfo(signal).isDir());
    const QStringList aboutIt = said.filter(signal + QStringLiteral(" is a folder"));
    EXPECT_EQ(aboutIt.size(), 1) << said.join(u'|').toStdString();
}

TEST_F(NewsWindow, EnterAndDoubleClickOpenOnlyAWebLink)
{
    answer(QStringLiteral("OK|*|") + Record1);
    auto form = makeForm();
    form->show();
    // Showing the form starts a refresh by itself. The request is awaited first, because
    // refreshing() is also false before the refresh has begun and the second wait alone could pass
    // too early.
    ASSERT_TRUE(testsupport::eventually([&] { return (server.requests().size()) == (1); }, 5000));
    ASSERT_TRUE(testsupport::eventually([&] { return !form->refreshing(); }, 5000));

    struct Case {
        const char* link;
        const char* opened;
    };
    const Case cases[] = {
        {"", nullptr},
        {"    ", nullptr},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"https://example.com/news?id=1", "https://example.com/news?id=1"},
        {" https://example.com/news?id=1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Header plus one record. The link is then set in grid row 1, while setCurrentCell and the
        // model index use row 0 for the same record, as they do not count the header.
        form->GW->setRowCountWithHeader(2);
        form->GW->setCell(layout::ColLink, 1, QString::fromUtf8(c.link));
        form->GW->setCurrentCell(0, layout::ColTitle);
        form->GW->setFocus();
        opened.clear();
        QTest::keyClick(form->GW, Qt::Key_Return);
        const QRect cell = form->GW->visualRect(form->GW->model()->index(0, layout::ColTitle));
        QTest::mouseDClick(form->GW->viewport(), Qt::LeftButton, {}, cell.center());
        // A double-click on the header opens the selected row's link too.
        QTest::mouseDClick(form->GW->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(100, 10));
        // Three ways of opening are tried per link: Return, a double-click on the cell and one on
        // the header. A web link is therefore expected three times, and any other not at all. A
        // leading blank is enough to refuse it.
        const QList<QUrl> expected = c.opened ? QList<QUrl>(3, QUrl(QString::fromUtf8(c.opened))) : QList<QUrl>();
        EXPECT_EQ(opened, expected);
    }
}

// Keys typed into the window reach the list from the start, and again after every refresh, which
// takes the list out of use while it waits.
TEST_F(NewsWindow, KeysTypedIntoTheWindowMoveInTheListAndOpenTheRowMovedTo)
{
    answer(QStringLiteral("OK|*|") + Record1 + QStringLiteral("|*|") + Record2);
    auto form = makeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    const auto loaded = [&] {
        return testsupport::eventually(
            [&] { return form->GW->rowCountWithHeader() == 3 && form->GW->isEnabled() && !form->refreshing(); });
    };
    ASSERT_TRUE(loaded());

    const QUrl second(QStringLiteral("https://example.com/2"));
    // The key goes to the window, not to the grid, so it arrives only if the grid has the focus.
    // Moving to grid row 2 also shows that the first record was current after loading.
    QTest::keyClick(form->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(form->GW->currentGridRow(), 2);
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(opened, QList<QUrl>({second}));

    // A failed refresh, then one that loads the list again.
    server.setResponse(LocalHttpServer::response(500, "Internal Server Error", ""));
    form->Timer1Timer();
    // A disabled widget cannot keep the keyboard focus in Qt, so after this failure the next good
    // refresh has to give it back to the list.
    ASSERT_FALSE(form->GW->isEnabled());
    answer(QStringLiteral("OK|*|") + Record1 + QStringLiteral("|*|") + Record2);
    form->Timer1Timer();
    ASSERT_TRUE(loaded());
    opened.clear();
    // Up and then Down ends on row 2 whether the refresh left row 1 or row 2 current.
    QTest::keyClick(form->windowHandle(), Qt::Key_Up);
    QTest::keyClick(form->windowHandle(), Qt::Key_Down);
    QTest::keyClick(form->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(form->GW->currentGridRow(), 2);
    EXPECT_EQ(opened, QList<QUrl>({second}));
}

TEST_F(NewsWindow, ShownWindowHasItsColumnsHeaderAndIcons)
{
    answer(QStringLiteral("OK|*|") + Record1 + QStringLiteral("|*|") + Record2);
    auto form = makeForm();
    // Taken before showing, as the size the window is created with must also be its smallest.
    const QSize start = form->size();
    form->show();
    ASSERT_TRUE(
        testsupport::eventually([&] { return form->GW->rowCountWithHeader() == 3 && form->GW->isEnabled(); }, 5000));

    StringGrid& gw = *form->GW;
    EXPECT_EQ(form->windowTitle(), QStringLiteral(" آخرین اخبار و اطلاعیه ها"));
    EXPECT_EQ(form->minimumSize(), start);
    EXPECT_EQ(QStringList({gw.cell(0, 0), gw.cell(1, 0), gw.cell(2, 0), gw.cell(3, 0)}),
              QStringList({"ID", "*", "عنوان", "تاریخ و زمان"}));
    // Only number, title and date are visible; the hidden columns still hold the ID, the link and
    // the other pieces for the code to read.
    for (int col = 0; col < layout::ColumnCount; ++col)
        EXPECT_EQ(gw.isColumnHidden(col), col == 0 || col >= 4) << col;
    EXPECT_EQ(gw.columnWidth(1), 27);
    EXPECT_EQ(gw.columnWidth(3), 150);
    // The title takes what the two fixed columns leave: in a viewport 500 wide that is 500 - 150 -
    // 27 - 3 = 320. The same sum is checked again after the resize.
    EXPECT_EQ(gw.columnWidth(2), gw.viewport()->width() - 150 - 27 - 3);
    EXPECT_EQ(gw.rowHeight(0), 24);
    // A record row is as high, and its Persian title fits it.
    EXPECT_EQ(gw.rowHeight(1), 24);
    // Measures one line of the title as Qt would lay it out, including any fallback face for the
    // Persian letters, which can be taller than the grid's own font.
    QTextLayout title(gw.cell(2, 1), gw.font());
    title.beginLayout();
    const qreal titleHeight = title.createLine().height();
    title.endLayout();
    EXPECT_LE(titleHeight, 24);
    form->resize(700, 500);
    ASSERT_TRUE(testsupport::eventually([&] { return (gw.columnWidth(2)) == (gw.viewport()->width() - 150 - 27 - 3); }));

    // Every image of the list is there, in the size it is drawn from.
    ASSERT_EQ(form->cIcons.size(), 41);
    for (const QPixmap& icon : form->cIcons)
        EXPECT_EQ(icon.size(), QSize(32, 32));

    // Right to left: the title cell lies left of the number column, its icon at its right end.
    const QRect number = gw.visualRect(gw.model()->index(0, 1));
    const QRect title1 = gw.visualRect(gw.model()->index(0, 2));
    const QRect title2 = gw.visualRect(gw.model()->index(1, 2));
    EXPECT_LT(title1.right(), number.left());
    const QImage image = gw.viewport()->grab().toImage();
    // Samples 15 pixels in from the cell's right end and 12 below its top, halfway down a row of
    // 24. For a cell at x 100 and 300 wide, that is x 385.
    const auto iconPixel = [&](const QRect& cell) {
        return image.pixelColor(cell.x() + cell.width() - 18 + 3, cell.y() + 4 + 8);
    };
    const QColor info = iconPixel(title1);  // image 0, a blue disc
    const QColor none = iconPixel(title2);  // "-1": the cell's own background
    EXPECT_GT(info.blue(), info.red() + 80);
    EXPECT_LT(qAbs(none.blue() - none.red()), 40);

    // The status piece alone: no record row, and the header row stays the header.
    answer(QStringLiteral("OK"));
    form->FillNews();
    // rowCount() leaves the header out, unlike rowCountWithHeader(), so no records means 0 here.
    EXPECT_EQ(gw.rowCount(), 0);
    EXPECT_TRUE(gw.horizontalHeader()->isVisible());
    EXPECT_EQ(gw.cell(2, 0), QStringLiteral("عنوان"));
}

TEST_F(NewsWindow, StatusTextsAndHintsArePlainText)
{
    auto form = makeForm();
    const QString markup = QStringLiteral("<b>bold</b> & <img src=\"/etc/x.png\">");
    form->setStatus(markup, true, mtWarning, true);
    EXPECT_EQ(form->StatusPanel->text(), QStringLiteral("    ") + markup);
    EXPECT_EQ(form->StatusPanel->textFormat(), Qt::PlainText);
    // The tooltip is rich text, so the message must be escaped in it. Parsing it as HTML has to
    // give back the tags and the ampersand as written characters.
    QTextDocument hint;
    hint.setHtml(form->StatusBar1->toolTip());
    EXPECT_EQ(hint.toPlainText(), markup);
    // A screen reader reads the hint's text, not the markup that draws it.
    EXPECT_EQ(testsupport::readAccessible(form->StatusBar1).description, markup);
    EXPECT_EQ(beeps.kinds, QList<std::uint32_t>({0x30}));

    form->setStatus(QString(), false, mtError, false);
    EXPECT_EQ(form->StatusPanel->text(), QStringLiteral("    "));
    EXPECT_TRUE(form->StatusBar1->toolTip().isEmpty());
    EXPECT_TRUE(testsupport::readAccessible(form->StatusBar1).description.isEmpty());
    // Still the one beep of the warning: the second call was silent although its kind is an error.
    EXPECT_EQ(beeps.kinds.size(), 1);
}

TEST_F(NewsWindow, AScreenReaderReadsTheStatusLineAsItChanges)
{
    using testsupport::accessibleChild;
    // A news host that never answers: the wait shows until the read gives up.
    auto form = makeForm(1000);
    form->show();
    server.setMode(LocalHttpServer::Mode::NeverAnswer);
    QString duringWait;
    // A zero timer fires as soon as events run, which first happens inside FillNews, so it reads
    // the name while the wait text is showing.
    QTimer::singleShot(0, [&] { duringWait = accessibleChild(form->StatusBar1, QAccessible::StaticText).name; });
    form->FillNews();
    // Read without the four blanks that indent it on screen.
    EXPECT_EQ(duringWait, QStringLiteral("لطفا صبر کنید..."));
    const testsupport::AccessibleElement failed = accessibleChild(form->StatusBar1, QAccessible::StaticText);
    EXPECT_FALSE(failed.name.isEmpty());
    EXPECT_EQ(QStringLiteral("    ") + failed.name, form->StatusPanel->text());
    EXPECT_FALSE(failed.invisible);

    form->setStatus(QStringLiteral("آماده"), false, mtInformation, false);
    EXPECT_EQ(form->StatusPanel->text(), QStringLiteral("    آماده"));
    EXPECT_EQ(accessibleChild(form->StatusBar1, QAccessible::StaticText).name, QStringLiteral("آماده"));
    EXPECT_EQ(accessibleChild(form->StatusBar1, QAccessible::StaticText).value, QStringLiteral("آماده"));
}

// The news list is named, and a title is read without the five blanks that make room for its icon.
TEST_F(NewsWindow, TheListAndItsTitlesAreReadByWhatTheySay)
{
    auto form = makeForm();
    form->show();
    answer(QStringLiteral("OK|*|") + Record1 + QStringLiteral("|*|") + Record2);
    form->FillNews();
    // The cell itself keeps its five blanks; they are left out only in what a screen reader is
    // given, as the names below show.
    ASSERT_EQ(form->GW->cell(layout::ColTitle, 1), QStringLiteral("     خبر اول"));

    const testsupport::AccessibleElement grid = testsupport::readAccessible(form->GW);
    EXPECT_EQ(grid.role, QAccessible::Table);
    EXPECT_EQ(grid.name, texts::GridName.toString());
    QAccessibleTableInterface* table = QAccessible::queryAccessibleInterface(form->GW)->tableInterface();
    ASSERT_NE(table, nullptr);
    const struct {
        int row;  // below the header
        int col;
        QString read;
    } cells[] = {
        {0, layout::ColTitle, QStringLiteral("خبر اول")},
        {1, layout::ColTitle, QStringLiteral("خبر دوم")},
        {0, layout::ColNumber, QStringLiteral("1")},
        {1, layout::ColDate, QStringLiteral("1405/09/28 - 11:45")},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.read.toStdString());
        QAccessibleInterface* cell = table->cellAt(c.row, c.col);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), c.read);
    }

    const QStringList unnamed = testsupport::unnamedFocusableControls(form.get());
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u", ").toStdString();
}

TEST(NewsBoardSnap, AFrameWithinTenPixelsOfAnEdgeGoesOntoIt)
{
    const QRect area(0, 0, 1280, 984);  // a work area above a taskbar
    // With this frame in this area the farthest position inside is x 1280 - 511 = 769 and y 984 -
    // 400 = 584. The corner case starts at (5, 581), and each direction snaps on its own, giving
    // (0, 584).
    const QSize frame(511, 400);
    struct Case {
        QPoint at;
        QPoint snapped;
    };
    const Case cases[] = {
        {{7, 300}, {0, 300}},                        // left edge
        {{10, 300}, {0, 300}},                       // just within
        {{11, 300}, {11, 300}},                      // just outside
        {{-9, 300}, {0, 300}},                       // a little past the edge comes back onto it
        {{1280 - 511 - 4, 300}, {1280 - 511, 300}},  // right edge
        {{300, 6}, {300, 0}},                        // top
        {{300, 984 - 400 + 10}, {300, 984 - 400}},   // bottom, from past it
        {{5, 984 - 400 - 3}, {0, 984 - 400}},        // a corner: both directions
        {{400, 200}, {400, 200}},                    // the middle: left where it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(SnapToEdges(QRect(c.at, frame), area, layout::SnapDistance), c.snapped);
    }
}

// Counts the moves a window is told of.
class MoveWatch : public QObject {
public:
    // The watch must not outlive its use of the window: Qt drops an event filter when the filter
    // object is destroyed, and the local watch goes before the form.
    explicit MoveWatch(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        moves += event->type() == QEvent::Move ? 1 : 0;
        // Returning false passes the event on, so the window still handles the move and its
        // snapping is not disturbed.
        return false;
    }
    int moves = 0;
};

TEST_F(NewsWindow, TheMovedWindowSnapsToTheEdgesOfItsScreen)
{
    auto form = makeForm();
    answer(QStringLiteral("OK|*|") + Record1);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect area = form->screen()->availableGeometry();
    // Read after the window is exposed, and with the frame, because the outer frame is what has to
    // meet the edge.
    const QSize frame = form->frameGeometry().size();
    // Each move goes through the window system, as the steps of a drag do.
    auto frameComesTo = [&](QPoint at) {
        return testsupport::eventually([&] { return form->frameGeometry().topLeft() == at; });
    };

    // A hundred pixels in is out of snapping range, which gives a known start before the first
    // close approach.
    const QPoint middle(area.x() + 100, area.y() + 100);
    form->move(middle);
    ASSERT_TRUE(frameComesTo(middle));
    form->move(area.x() + 7, area.y() + 100);
    EXPECT_TRUE(frameComesTo({area.x(), area.y() + 100})) << form->frameGeometry().x();

    form->move(area.x() + 40, area.y() + 100);
    ASSERT_TRUE(frameComesTo({area.x() + 40, area.y() + 100}));
    // QRect::right() is the last pixel inside, hence the + 1. With an area 1280 wide and a frame
    // of 511, the move asks for x 760 and the window must come to 769.
    form->move(area.right() + 1 - frame.width() - 9, area.bottom() + 1 - frame.height() - 4);
    EXPECT_TRUE(frameComesTo({area.right() + 1 - frame.width(), area.bottom() + 1 - frame.height()}))
        << form->frameGeometry().x() << "," << form->frameGeometry().y();

    // Eleven pixels off stays off, once the window has been told of the move, where it would snap.
    MoveWatch told(*form);
    const QPoint off(area.x() + 11, area.y() + 11);
    form->move(off);
    // Waiting for the position alone would pass at once, before the window had handled the move
    // and had its chance to snap.
    ASSERT_TRUE(testsupport::eventually([&] { return told.moves > 0; }));
    EXPECT_EQ(form->frameGeometry().topLeft(), off);

    // A border dragged close to an edge resizes the window; it does not throw it onto the edge.
    told.moves = 0;
    // Moves the left side 6 pixels out and widens the window by as much, so the right side stays.
    // The frame goes from 11 to 5 pixels off the edge, within snapping range, and must remain at 5
    // because the size changed too.
    form->setGeometry(QRect(form->geometry().topLeft() - QPoint(6, 0), form->size() + QSize(6, 0)));
    ASSERT_TRUE(testsupport::eventually([&] { return told.moves > 0; }));
    EXPECT_EQ(form->frameGeometry().topLeft(), off - QPoint(6, 0));
}

}  // namespace
