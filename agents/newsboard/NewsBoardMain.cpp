#include "agents/newsboard/NewsBoardMain.h"

#include "agents/newsboard/ApplicationEvents.h"
#include "agents/newsboard/frmMain.h"
#include "agents/newsboard/frmMainTexts.h"
#include "agents/newsboard/uCommunication.h"

#include "platform/PlatformError.h"
#include "platform/forms/Application.h"
#include "platform/forms/Fonts.h"
#include "platform/forms/Skin.h"
#include "platform/win/SingleInstance.h"

#include <QMessageBox>
#include <QStringList>

namespace newsboard {

namespace {

// The look carried in the program; without it the default look stays.
void applyStyle()
{
    try {
        QApplication::setPalette(platform::loadSkinPalette(texts::StyleResource.toString(),
                                                           texts::StyleColours.toString(), QApplication::palette()));
    } catch (const platform::PlatformError& e) {
        QMessageBox::critical(nullptr, QString(), e.description());
    }
}

}  // namespace

QString LaunchToken()
{
    return QStringLiteral(ROVU_NEWSBOARD_TOKEN);
}

int RunNewsBoard(int argc, char** argv, const QString& newsHost)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (platform::firstArgument(arguments) != LaunchToken())
        return 0;

    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(texts::ApplicationTitle.toString());
    platform::substituteMissingFonts();
    platform::preparePersianWindows();
    applyStyle();

    const platform::InstanceLock mutex(texts::MutexName.toString());
    if (mutex.heldElsewhere())
        return 0;
    // A lock that cannot be made is no other copy: the news are shown all the same. NewsBoard
    // keeps no log, so its starter is told on the standard error.
    mutex.reportOnStandardError();

    frmMainServices services;
    services.newsUrl = NewsUrl(newsHost);
    frmMain window(std::move(services));
    platform::closeOnSignals(&window);
    window.show();
    QApplication::exec();
    return 0;
}

}  // namespace newsboard
