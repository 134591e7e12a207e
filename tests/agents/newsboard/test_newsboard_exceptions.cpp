// An exception that reaches the message loop is handed to the window's handler and dropped;
// the program goes on. This test makes its own application, the program's kind.
#include "agents/newsboard/ApplicationEvents.h"
#include "agents/newsboard/frmMain.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class Throwing : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("from a handler");
        return QObject::event(e);
    }
};

TEST(ApplicationEvents, AnExceptionFromAHandlerGoesToTheHandlerAndTheLoopGoesOn)
{
    newsboard::ApplicationEvents events;
    QStringList caught;
    events.setOnException([&](QObject*, const std::exception& e) { caught << QString::fromLocal8Bit(e.what()); });
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    bool after = false;
    QTimer::singleShot(50, [&] {
        after = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    EXPECT_EQ(caught, QStringList({QStringLiteral("from a handler")}));
    EXPECT_TRUE(after);
}

TEST(ApplicationEvents, TheWindowTakesThemWhileItExists)
{
    const std::runtime_error e("dropped");
    {
        newsboard::frmMainServices services;
        services.newsUrl = QUrl(QStringLiteral("http://127.0.0.1:9/news/na.php"));
        services.appFolder = QStringLiteral("/nonexistent/");
        newsboard::frmMain form(std::move(services));
        EXPECT_TRUE(newsboard::ApplicationEvents::dispatch(&form, e));
    }
    // Gone with the window: nothing dangles.
    EXPECT_FALSE(newsboard::ApplicationEvents::dispatch(nullptr, e));
}

}  // namespace

int main(int argc, char** argv)
{
    newsboard::GuardedApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
