// Every program with a window, as built, under a real window manager on a private X server: the
// frame the manager puts round each window, and what that frame offers, is the one the window's
// design gives it.
#include "support/Eventually.h"
#include "support/PrivateWindowManager.h"
#include "support/PrivateXServer.h"
#include "support/ProcessTest.h"
#include "WindowPrograms.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

namespace {

const testsupport::PrivateXServer* g_x = nullptr;

QString x11Tool(const QString& tool, const QStringList& arguments)
{
    return testsupport::x11Output(*g_x, tool, arguments);
}

QList<qulonglong> numbersAfter(const QString& text, const QString& property)
{
    QList<qulonglong> found;
    const QRegularExpression line(QRegularExpression::escape(property) + QStringLiteral("\\([^)]*\\) = ([^\\n]*)"));
    for (const QString& n : line.match(text).captured(1).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong v = n.trimmed().toULongLong(&ok, 0);
        if (ok)
            found.append(v);
    }
    return found;
}

// The frame of a window as the window manager and the window's own hints give it.
struct Frame {
    QStringList allowed;        // _NET_WM_ACTION_*, what the manager lets the user do
    QList<qulonglong> motif;    // flags, functions, decorations: what the window asks of any manager
    QList<qulonglong> extents;  // left, right, top, bottom of the frame drawn round it
    bool fixedSize = false;     // its size hints pin it to one size

    // The Motif hints: a function or decoration the window asks for (all, when it names none).
    bool asksFunction(qulonglong bit) const
    {
        return motif.size() >= 3 && (!(motif[0] & 1) || (motif[1] & 1) || (motif[1] & bit));
    }
    bool asksDecoration(qulonglong bit) const
    {
        return motif.size() >= 3 && (!(motif[0] & 2) || (motif[2] & 1) || (motif[2] & bit));
    }
    bool allows(const char* action) const { return allowed.contains(QLatin1String(action)); }
};

// The frame of the program's visible window, once the manager has framed it.
std::optional<Frame> frameOf(qint64 pid)
{
    const QString id = testsupport::visibleWindowOf(*g_x, pid);
    if (id.isEmpty())
        return std::nullopt;
    const QString props =
        x11Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"),
                                          QStringLiteral("_MOTIF_WM_HINTS"), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QString sizes =
        x11Tool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NORMAL_HINTS")});
    Frame f;
    static const QRegularExpression actions(QStringLiteral("_NET_WM_ALLOWED_ACTIONS\\(ATOM\\) = ([^\\n]*)"));
    for (const QString& a : actions.match(props).captured(1).split(u',', Qt::SkipEmptyParts))
        f.allowed << a.trimmed();
    f.motif = numbersAfter(props, QStringLiteral("_MOTIF_WM_HINTS"));
    f.extents = numbersAfter(props, QStringLiteral("_NET_FRAME_EXTENTS"));
    static const QRegularExpression minimum(QStringLiteral("minimum size: (\\d+) by (\\d+)"));
    static const QRegularExpression maximum(QStringLiteral("maximum size: (\\d+) by (\\d+)"));
    const auto lo = minimum.match(sizes);
    const auto hi = maximum.match(sizes);
    f.fixedSize = lo.hasMatch() && hi.hasMatch() && lo.captured(1) == hi.captured(1) && lo.captured(2) == hi.captured(2);
    if (f.allowed.isEmpty() || f.extents.size() != 4)
        return std::nullopt;  // not managed yet
    return f;
}

class WindowFrames : public testsupport::ProcessTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProcessTest::SetUp());
        m_env.insert(QStringLiteral("DISPLAY"), g_x->display());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    // Each program from a folder of its own, where whatever it writes stays inside the test's folder.
    QProcess& startProgram(const char* built, const QStringList& arguments)
    {
        const QString name = QFileInfo(QString::fromUtf8(built)).fileName();
        installProgram(QString::fromUtf8(built), name + QStringLiteral("-folder/") + name);
        QDir().mkpath(m_dir.filePath(name + QStringLiteral("-folder/Resource")));
        return start(arguments);
    }
};

// Motif bits, as every window manager reads them.
constexpr qulonglong kFuncMinimize = 8, kFuncMaximize = 16, kFuncClose = 32;
constexpr qulonglong kDecorMinimize = 32, kDecorMaximize = 64;

TEST_F(WindowFrames, EachWindowHasTheFrameAndTheButtonsOfItsDesign)
{
    const QString sendLine = sendAgentLineToNowhere(m_dir.path());
    ASSERT_FALSE(sendLine.isEmpty());
    struct Row {
        const char* exe;
        QStringList arguments;
        bool titleBar;
        bool minimize;
        bool maximize;  // and resizing by the border
    };
    const Row rows[] = {
        {CONVERTER_EXE, {}, true, true, false},
        {SENDAGENT_EXE, {sendLine}, true, true, false},
        {NEWSBOARD_EXE, {QStringLiteral(ROVU_NEWSBOARD_TOKEN)}, true, true, true},
        {DIALUPHELP_EXE, {QStringLiteral(ROVU_DIALUPHELP_TOKEN)}, true, false, false},
        {TIMECALC_EXE, {QStringLiteral(ROVU_TIMECALC_TOKEN)}, true, false, false},
        {VTXSTARTUP_EXE, {QStringLiteral(ROVU_VTXSTARTUP_TOKEN)}, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exe);
        QProcess& p = startProgram(row.exe, row.arguments);
        std::optional<Frame> f;
        ASSERT_TRUE(testsupport::eventually([&] { return (f = frameOf(p.processId())).has_value(); }, 20000));

        // A title bar with its buttons, or no frame at all.
        EXPECT_EQ(f->extents[2] > 0, row.titleBar);
        if (row.titleBar) {
            EXPECT_TRUE(f->allows("_NET_WM_ACTION_CLOSE"));
            EXPECT_TRUE(f->asksFunction(kFuncClose));
        } else {
            EXPECT_FALSE(f->asksDecoration(8 /* title */));
        }
        EXPECT_EQ(f->asksDecoration(kDecorMinimize) && f->asksFunction(kFuncMinimize), row.minimize);
        // The manager offers minimising to every framed window, asked or not: only the asked one is its.
        if (row.minimize) {
            EXPECT_TRUE(f->allows("_NET_WM_ACTION_MINIMIZE"));
        }
        EXPECT_EQ(f->asksDecoration(kDecorMaximize) && f->asksFunction(kFuncMaximize), row.maximize);
        EXPECT_EQ(f->allows("_NET_WM_ACTION_MAXIMIZE_HORZ"), row.maximize);
        EXPECT_EQ(f->allows("_NET_WM_ACTION_MAXIMIZE_VERT"), row.maximize);
        if (row.titleBar) {
            EXPECT_EQ(f->allows("_NET_WM_ACTION_RESIZE"), row.maximize);
            EXPECT_EQ(f->fixedSize, !row.maximize);
        }
        p.kill();
        p.waitForFinished(10000);
    }
}

}  // namespace

// A private X server with a window manager for the whole run.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::toolsInstalled({"Xvfb", "openbox", "xdotool", "xprop"}))
        return 1;
    const testsupport::PrivateXServer x(QStringLiteral("1280x800x24"));
    if (x.display().isEmpty())
        return 1;
    g_x = &x;

    const testsupport::PrivateWindowManager wm(x);
    if (!wm.waitUntilReady())
        return 1;
    return RUN_ALL_TESTS();
}
