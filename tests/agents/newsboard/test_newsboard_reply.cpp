// The reply format, the icon index, the links that may be opened and the window placement.
#include "agents/newsboard/frmMain.h"
#include "agents/newsboard/uCommunication.h"
#include "agents/newsboard/uStringFuncs.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace newsboard;

// Gives fixed texts and sizes to the functions that decode and split a news reply, arrange a
// record in grid columns, build the news address, and choose the icon, the link to open and the
// window's position. No server is started and no window is made, so the tests share no state and
// can run in any order. Most of them walk a table and name the input when a check fails, and the
// remaining entries still run.
QString base64(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

TEST(uStringFuncs, CopyLeftTrimAndSplit)
{
    EXPECT_EQ(CopyLeft(QStringLiteral("OKAY"), 2), QStringLiteral("OK"));
    // A text shorter than the count comes back whole, so a one-letter reply can be compared with
    // OK without a length check.
    EXPECT_EQ(CopyLeft(QStringLiteral("O"), 2), QStringLiteral("O"));
    EXPECT_EQ(CopyLeft(QString(), 2), QString());

    struct Case {
        const char* text;
        QStringList pieces;
    };
    // One separator at the end adds no empty piece, but an empty piece between two separators
    // stays, so later records keep their positions. The empty text gives one empty piece, not an
    // empty list.
    const Case cases[] = {
        {"OK", {"OK"}}, {"OK|*|", {"OK"}}, {"OK|*||*|rec", {"OK", "", "rec"}}, {"OK|*|a|*|b|*|", {"OK", "a", "b"}},
        {"", {""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitPieces(QString::fromUtf8(c.text), QStringLiteral("|*|")), c.pieces) << c.text;
}

TEST(DecodeReply, Base64OfUtf8OrTheEmptyText)
{
    const QString persian = QStringLiteral("OK|*|1[|][|]0[|]خبر تازه");
    EXPECT_EQ(DecodeReply(base64(persian)), persian);
    // Line breaks between groups are allowed, as many encoders write them.
    QString wrapped = base64(persian);
    // Position 8 lies between the second and third group of four characters.
    wrapped.insert(8, QStringLiteral("\r\n"));
    EXPECT_EQ(DecodeReply(wrapped + u'\n'), persian);

    // All of these give the empty text and never a partly decoded one. Valid base64 is refused too
    // when its bytes are not UTF-8, as with ff and fe, which UTF-8 never uses.
    const QString failures[] = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("<html><body>Not Found</body></html>"),
        QStringLiteral("T0s=T0s"),                                   // data after the padding
        QString::fromLatin1(QByteArray("\xff\xfe\x41").toBase64()),  // no UTF-8
        QStringLiteral("T0s\u0628"),
    };
    for (const QString& text : failures)
        EXPECT_EQ(DecodeReply(text), QString()) << text.toStdString();
}

TEST(NewsRowCells, FieldsGoToTheirColumnsAndMissingOnesAreEmpty)
{
    using Row = QStringList;
    // Turns the row into a list that can be compared and printed; a refused record becomes an
    // empty list.
    const auto cells = [](const QString& piece, int position) {
        const auto row = NewsRowCells(piece, position);
        return row ? Row(row->begin(), row->end()) : Row();
    };
    // The second cell is the position passed in, here 2, and not part of the record. Date and
    // time, the sixth and seventh fields, are joined in one cell, and the link moves behind them.
    EXPECT_EQ(cells(QStringLiteral("7[|]e1[|]3[|]Title[|]http://a/[|]1405/09/27[|]10:30[|]e7[|]e8"), 2),
              Row({"7", "2", "     Title", "1405/09/27 - 10:30", "http://a/", "3", "e1", "e7", "e8"}));
    // A tenth field is ignored; an empty Extra8 arrives as eight fields.
    EXPECT_EQ(cells(QStringLiteral("7[|]e1[|]3[|]T[|]L[|]D[|]H[|]e7[|]e8[|]tenth"), 1).value(8), QStringLiteral("e8"));
    EXPECT_EQ(cells(QStringLiteral("7[|]e1[|]3[|]T[|]L[|]D[|]H[|]e7[|]"), 1).value(8), QString());
    // A title holding the field separator shifts the fields after it.
    EXPECT_EQ(cells(QStringLiteral("7[|]e1[|]3[|]A[|]B[|]http://a/[|]D[|]H[|]e7"), 1),
              Row({"7", "1", "     A", "http://a/ - D", "B", "3", "e1", "H", "e7"}));
    // Four characters without a separator: a record of one field.
    EXPECT_EQ(cells(QStringLiteral("abcd"), 3), Row({"abcd", "3", "     ", " - ", "", "", "", "", ""}));
    // The limit is on the length and not on the separators: three characters are refused, while
    // the four above make a row.
    EXPECT_FALSE(NewsRowCells(QStringLiteral("abc"), 1));
    EXPECT_FALSE(NewsRowCells(QString(), 1));
}

TEST(NewsUrl, HostWithOrWithoutPort)
{
    EXPECT_EQ(NewsUrl(QStringLiteral("news.rovu.example")).toString(),
              QStringLiteral("http://news.rovu.example/news/na.php"));
    // The port must stay with the host, and the path is the same as without one.
    EXPECT_EQ(NewsUrl(QStringLiteral("127.0.0.1:8765")).toString(), QStringLiteral("http://127.0.0.1:8765/news/na.php"));
}

TEST(IconToDraw, IndexOfTheImageOrNone)
{
    struct Case {
        const char* text;
        std::optional<int> index;
    };
    // Valid indexes run from 0 to 40. Blanks or a plus sign in front are accepted, so " 7" gives
    // 7, but a blank behind the number makes the whole text invalid.
    const Case cases[] = {
        {"0", 0},
        {"40", 40},
        {" 7", 7},
        {"7 ", std::nullopt},
        {"41", std::nullopt},
        {"-2", std::nullopt},
        {"-1", std::nullopt},
        {" -1 ", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"x", std::nullopt},
        {"3a", std::nullopt},
        {"+5", 5},
        {"\u06f7", std::nullopt},  // a Persian digit is no number here
    };
    for (const Case& c : cases)
        EXPECT_EQ(IconToDraw(QString::fromUtf8(c.text)), c.index) << '"' << c.text << '"';
}

TEST(LinkToOpen, OnlyHttpAndHttpsWithAHost)
{
    struct Case {
        const char* link;
        const char* opened;  // nullptr: not opened
    };
    // A link needs the scheme http or https and a host, and blanks around it are not trimmed away.
    // Capitals in scheme and host are accepted and come out in lower case.
    const Case cases[] = {
        {"https://example.com/news/101", "https://example.com/news/101"},
        {"http://example.com/a?b=1", "http://example.com/a?b=1"},
        {"  http://example.com/a", nullptr},
        {"http://example.com/a ", nullptr},
        {"\thttp://example.com/a", nullptr},
        {"HTTP://Example.com/x", "http://example.com/x"},
        {"http://", nullptr},
        {"http:///etc/passwd", nullptr},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"xterm -e sh", nullptr},
        {"javascript:alert(1)", nullptr},
        {"mailto:a@example.com", nullptr},
        {"ftp://example.com/f", nullptr},
        {"http://exa mple.com/", nullptr},
    };
    for (const Case& c : cases) {
        // If a link that should open is refused, value_or supplies an empty URL, so the comparison
        // below fails with a message instead of reading an empty optional.
        const std::optional<QUrl> url = LinkToOpen(QString::fromUtf8(c.link));
        if (c.opened)
            EXPECT_EQ(url.value_or(QUrl()).toString(), QString::fromUtf8(c.opened)) << c.link;
        else
            EXPECT_FALSE(url) << c.link;
    }
}

TEST(PlaceWindow, TheFrameGoesInTheCornerOfTheWorkAreaOrTheCentreOfTheDesktop)
{
    const QSize client(509, 377);
    const QMargins none;
    const QMargins framed(1, 22, 1, 5);  // a window manager's borders and title
    struct Case {
        const char* what;
        QMargins frame;
        int monitors;
        QRect workArea;
        QRect desktop;
        QPoint frameAt;
    };
    // The frame adds 1 + 1 to the width and 22 + 5 to the height, making 511 by 404. With the
    // taskbar at the bottom that gives 1280 - 511 = 769 and 760 - 404 = 356; on two monitors (2560
    // - 511) / 2 = 1024 and (800 - 404) / 2 = 198, both rounded down.
    const Case cases[] = {
        {"no frame, taskbar at the bottom", none, 1, {0, 0, 1280, 760}, {0, 0, 1280, 800}, {771, 383}},
        {"framed, taskbar at the bottom", framed, 1, {0, 0, 1280, 760}, {0, 0, 1280, 800}, {769, 356}},
        {"framed, taskbar at the top", framed, 1, {0, 40, 1280, 760}, {0, 0, 1280, 800}, {769, 396}},
        {"framed, taskbar at the left", framed, 1, {60, 0, 1220, 800}, {0, 0, 1280, 800}, {769, 396}},
        {"framed, no taskbar", framed, 1, {0, 0, 1280, 800}, {0, 0, 1280, 800}, {769, 396}},
        {"framed, two monitors side by side", framed, 2, {0, 0, 1280, 760}, {0, 0, 2560, 800}, {1024, 198}},
        {"no frame, two monitors", none, 2, {0, 0, 1280, 760}, {0, 0, 2560, 800}, {1025, 211}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint at = PlaceWindow(client, c.frame, c.monitors, c.workArea, c.desktop);
        EXPECT_EQ(at, c.frameAt);
        // The returned point is the corner of the frame, not of the client area, so the margins
        // are added to the size only.
        const QRect frame(at, client.grownBy(c.frame));
        if (c.monitors == 1) {
            EXPECT_TRUE(c.workArea.contains(frame)) << frame.right() << "," << frame.bottom();
            // QRect counts its last pixel as inside, so both corners are one less than position
            // plus size: 769 + 511 - 1 = 1279.
            EXPECT_EQ(frame.bottomRight(), c.workArea.bottomRight());
        } else {
            EXPECT_EQ(frame.center().x(), c.desktop.center().x());
        }
    }
}

}  // namespace
