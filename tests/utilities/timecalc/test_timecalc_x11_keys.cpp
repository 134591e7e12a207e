// TimeCalc's number boxes on a real X server (a private Xvfb): the key events X11 delivers, with
// their texts, typed by xdotool through the XTEST extension as a keyboard types them. Delete
// carries U+007F and Tab the character 9.
#include "utilities/timecalc/frmDlSpeedCalc.h"

#include "support/Eventually.h"
#include "support/PrivateXServer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const testsupport::PrivateXServer* g_x = nullptr;

// Types keys as the keyboard does, into whatever window has the focus.
bool xdotool(const QStringList& arguments)
{
    return g_x->run(QStringLiteral("xdotool"), arguments);
}

class X11Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        timecalc::frmDlSpeedCalcServices s;
        s.arguments = {QStringLiteral("TimeCalc"),
                       QStringLiteral(ROVU_TIMECALC_TOKEN "*") + m_dir.path() + QStringLiteral("/*")};
        s.appFolder = m_dir.path() + u'/';
        s.exitProcess = [] {};
        m_window = std::make_unique<timecalc::frmDlSpeedCalc>(s);
        ASSERT_TRUE(m_window->started());
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get(), 20000));
    }
    void TearDown() override
    {
        m_window.reset();
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
    }

    // The keys, in order, as the server delivers them.
    static void type(const QStringList& keys)
    {
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20")} + keys));
    }

    QTemporaryDir m_dir;
    QByteArray m_savedRuntime;
    std::unique_ptr<timecalc::frmDlSpeedCalc> m_window;
};

TEST_F(X11Keys, DeleteEditsTheBoxesAndTabMovesTheFocus)
{
    timecalc::frmDlSpeedCalc& w = *m_window;
    w.txtSize->setFocus();
    ASSERT_TRUE(testsupport::eventually([&] { return w.txtSize->hasFocus(); }, 20000));
    auto sizeIs = [&](const char* text) {
        return testsupport::eventually([&] { return w.txtSize->text() == QLatin1String(text); }, 20000);
    };
    type({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("Home"),
          QStringLiteral("Delete")});
    EXPECT_TRUE(sizeIs("23")) << w.txtSize->text().toStdString();
    // The keypad's Delete, Num Lock off.
    type({QStringLiteral("KP_Delete")});
    EXPECT_TRUE(sizeIs("3")) << w.txtSize->text().toStdString();
    // Letters and signs are still refused: only the digit after them arrives.
    type({QStringLiteral("a"), QStringLiteral("minus"), QStringLiteral("End"), QStringLiteral("7")});
    EXPECT_TRUE(sizeIs("37")) << w.txtSize->text().toStdString();

    type({QStringLiteral("Tab")});
    EXPECT_TRUE(testsupport::eventually([&] { return w.cbSize->hasFocus(); }, 20000));
    type({QStringLiteral("Tab")});
    ASSERT_TRUE(testsupport::eventually([&] { return w.txtSpeed->hasFocus(); }, 20000));
    type({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("BackSpace"), QStringLiteral("shift+Tab")});
    EXPECT_TRUE(testsupport::eventually([&] { return w.cbSize->hasFocus(); }, 20000));
    EXPECT_EQ(w.txtSpeed->text(), QStringLiteral("4"));
    EXPECT_EQ(w.txtSize->text(), QStringLiteral("37"));
}

}  // namespace

// A private X server for the whole run; the window draws on it through the xcb platform.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!testsupport::toolsInstalled({"Xvfb", "xdotool"}))
        return 1;
    const testsupport::PrivateXServer x(QStringLiteral("800x600x24"));
    if (x.display().isEmpty())
        return 1;
    g_x = &x;
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
