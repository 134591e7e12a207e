// NewsBoard's start place under a real window manager on a private X server: the frame the
// manager draws round the window, not only the window, lies inside the work area's corner.
#include "support/Eventually.h"
#include "support/PrivateWindowManager.h"
#include "support/PrivateXServer.h"
#include "support/ProcessTest.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

const testsupport::PrivateXServer* g_x = nullptr;

QString x11Tool(const QString& tool, const QStringList& arguments)
{
    return testsupport::x11Output(*g_x, tool, arguments);
}

QList<int> numbers(const QString& text)
{
    QList<int> found;
    static const QRegularExpression number(QStringLiteral("-?\\d+"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        found.append(it.next().captured().toInt());
    return found;
}

// The frame round NewsBoard's window as the window manager drew it; empty until it is framed.
QRect newsBoardFrame(qint64 pid)
{
    const QString id = testsupport::visibleWindowOf(*g_x, pid);
    if (id.isEmpty())
        return {};
    const QString info = x11Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents =
        x11Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    auto field = [&](const char* name) {
        const QRegularExpression line(QLatin1String(name) + QStringLiteral(":\\s*(-?\\d+)"));
        return line.match(info).captured(1).toInt();
    };
    const QList<int> e = numbers(extents.section(u'=', 1));  // left, right, top, bottom
    if (e.size() != 4)
        return {};
    const QRect client(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    return client.adjusted(-e[0], -e[2], e[1], e[3]);
}

QRect workArea()
{
    const QList<int> n = numbers(
        x11Tool(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")}).section(u'=', 1));
    return n.size() >= 4 ? QRect(n[0], n[1], n[2], n[3]) : QRect();
}

class NewsBoardUnderAWindowManager : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        installProgram(QStringLiteral(NEWSBOARD_EXE), QStringLiteral("NewsBoard"));
        m_env.insert(QStringLiteral("DISPLAY"), g_x->display());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
};

// A panel along one edge of the screen that keeps its strip out of the work area, as a taskbar does.
class Panel {
public:
    // `strut`: left, right, top, bottom, as the window manager reads them.
    Panel(const QRect& place, const QList<int>& strut)
    {
        m_window.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        m_window.setGeometry(place);
        m_window.show();
        QStringList values;
        for (int v : strut)
            values << QString::number(v);
        m_set = g_x->run(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), QString::number(m_window.winId()), QStringLiteral("-f"),
                          QStringLiteral("_NET_WM_STRUT"), QStringLiteral("32c"), QStringLiteral("-set"),
                          QStringLiteral("_NET_WM_STRUT"), values.join(u',')});
    }
    bool set() const { return m_set; }

private:
    QWindow m_window;
    bool m_set = false;
};

TEST_F(NewsBoardUnderAWindowManager, TheFrameStartsInsideTheWorkAreasBottomRightCorner)
{
    struct Case {
        const char* what;
        QRect panel;  // none when empty
        QList<int> strut;
        QRect area;
    };
    const Case cases[] = {
        {"no taskbar", {}, {}, {0, 0, 1280, 800}},
        {"a taskbar at the bottom", {0, 760, 1280, 40}, {0, 0, 0, 40}, {0, 0, 1280, 760}},
        {"a taskbar at the top", {0, 0, 1280, 30}, {0, 0, 30, 0}, {0, 30, 1280, 770}},
        {"a taskbar at the right", {1230, 0, 50, 800}, {0, 50, 0, 0}, {0, 0, 1230, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Panel> panel;
        if (!c.panel.isEmpty()) {
            panel = std::make_unique<Panel>(c.panel, c.strut);
            ASSERT_TRUE(panel->set());
        }
        ASSERT_TRUE(testsupport::eventually([&] { return workArea() == c.area; }, 20000))
            << workArea().x() << "," << workArea().y() << " " << workArea().width() << "x" << workArea().height();
        QProcess& board = start({QStringLiteral(NEWSBOARD_TOKEN)});
        QRect frame;
        // Framed, and then placed for its frame.
        const bool placed = testsupport::eventually(
            [&] {
                frame = newsBoardFrame(board.processId());
                return !frame.isEmpty() && frame.size() != QSize(509, 377) &&
                       frame.bottomRight() == c.area.bottomRight();
            },
            20000);
        EXPECT_TRUE(placed) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                            << frame.height() << ", work area ends at " << c.area.right() << "," << c.area.bottom();
        EXPECT_TRUE(c.area.contains(frame));
        EXPECT_EQ(board.state(), QProcess::Running);
        board.kill();
        board.waitForFinished(10000);
    }
}

}  // namespace

// A private X server with a window manager for the whole run.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::toolsInstalled({"Xvfb", "openbox", "xdotool", "xwininfo", "xprop"}))
        return 1;
    const testsupport::PrivateXServer x(QStringLiteral("1280x800x24"));
    if (x.display().isEmpty())
        return 1;
    g_x = &x;

    const testsupport::PrivateWindowManager wm(x);
    // The test's own panels are windows on the same display.
    QGuiApplication app(argc, argv);
    if (!wm.waitUntilReady())
        return 1;
    return RUN_ALL_TESTS();
}
