// The start: launch checks, single copy, folder, icon, help file, look and the first code.
#include "utilities/dialuphelp/frmDialUpErrors.h"

#include "utilities/dialuphelp/frmDialUpErrorsLayout.h"
#include "utilities/dialuphelp/frmDialUpErrorsTexts.h"

#include "common/AppPath.h"
#include "common/ErrorLog.h"
#include "common/FormIcon.h"
#include "common/SkinStyle.h"
#include "common/Trap.h"
#include "platform/PlatformError.h"
#include "platform/forms/Application.h"
#include "platform/forms/HelpFile.h"
#include "platform/forms/RunningCopy.h"
#include "platform/forms/UpDown.h"

#include <QCoreApplication>

namespace dialuphelp {
namespace {

// A launch line field by index; a line with fewer fields fails as an index out of range does.
QString launchField(const QStringList& fields, qsizetype index)
{
    if (index >= fields.size())
        throw platform::PlatformError(platform::errnum::SubscriptOutOfRange, QStringLiteral("DialupHelp"),
                                      QStringLiteral("Subscript out of range"));
    return fields.at(index);
}

}  // namespace

void frmDialUpErrors::endAtStart()
{
    m_started = false;
    m_services.endProgram();
}

void frmDialUpErrors::Form_Load()
{
    common::Trap trap(QStringLiteral("Form_Load"), texts::ClassLabel.toString());
    const QStringList arguments = m_services.arguments.value_or(QCoreApplication::arguments());
    const QString argumentText = platform::argumentText(arguments);

    // Blanks alone count as empty; a tab or any other character does not.
    if (argumentText.count(u' ') == argumentText.size()) {
        endAtStart();
        return;
    }
    const QStringList fields = argumentText.split(u'*');
    if (fields.value(0) != LaunchToken()) {
        endAtStart();
        return;
    }
    // Records go to the program's folder from the first one on, the running-copy step's included.
    trap.step([&] {
        appFolder = m_services.appFolder.isEmpty() ? common::appPath(QStringLiteral("Module | modServer"))
                                                   : m_services.appFolder;
    });
    common::setLogFolder(appFolder);
    m_runningCopy = std::make_unique<platform::RunningCopy>(texts::AppTitle.toString());
    if (!m_runningCopy->isFirst()) {
        trap.step([&] {
            if (!m_runningCopy->bringRunningCopyToFront())
                throw platform::PlatformError(platform::errnum::Fail, QStringLiteral("DialupHelp"),
                                              QStringLiteral("The running copy's window cannot be activated."));
        });
        endAtStart();
        return;
    }
    m_runningCopy->setWindow(this);
    m_started = true;

    // A lock that cannot be made lets the start go on, as does a socket that cannot listen.
    if (m_runningCopy->lock().unavailable())
        trap.step([&] { throw m_runningCopy->lock().failure(); });
    else if (!m_runningCopy->listening())
        trap.step([&] { throw m_runningCopy->listenFailure(); });
    common::getMeICON(this, QStringLiteral("101"), QStringLiteral("CUSTOM"));
    trap.step([&] { ServerFolder = launchField(fields, 1); });
    trap.step([&] { StyleName = launchField(fields, 2); });
    platform::setHelpFile(ServerFolder + texts::HelpFileName.toString());
    setUpLook(trap);
    UpDown1->setValue(layout::StartCode);

    // Centred on the screen when it first shows.
    platform::centreOnScreen(this);
}

void frmDialUpErrors::setUpLook(common::Trap& trap)
{
    common::loadSkinStyle(SkinFramework1, ServerFolder, StyleName, trap);
    common::applySkin(SkinFramework1, this, trap);
}

}  // namespace dialuphelp
