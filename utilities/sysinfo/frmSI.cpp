#include "utilities/sysinfo/frmSI.h"

#include "utilities/sysinfo/frmSITexts.h"

#include "common/Trim.h"
#include "platform/forms/Application.h"
#include "platform/win/SingleInstance.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

namespace sysinfo {
namespace {

// Designed at -14520, 12585 twips, 90 x 90: off the screen, should it ever be shown.
constexpr QRect kPlace(-968, 839, 6, 6);

void fillDefaults(frmSIServices& s)
{
    if (!s.arguments)
        s.arguments = [] { return QCoreApplication::arguments(); };
    if (!s.startProgram)
        s.startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };
    if (!s.showMessage)
        s.showMessage = [](const QString& text, const QString& title) {
            QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
            box.exec();
        };
}

}  // namespace

QString LaunchToken()
{
    return QStringLiteral(ROVU_SYSINFO_TOKEN);
}

frmSI::frmSI(frmSIServices services, QWidget* parent) : QWidget(parent), m_services(std::move(services))
{
    fillDefaults(m_services);
    if (!m_services.anotherCopyRunning)
        m_services.anotherCopyRunning = [this] {
            m_instanceLock = std::make_unique<platform::InstanceLock>(texts::InstanceName.toString());
            // A lock that cannot be made is no other copy; SysInfo keeps no log, so its starter
            // is told on the standard error.
            m_instanceLock->reportOnStandardError();
            return m_instanceLock->heldElsewhere();
        };
    setObjectName(QStringLiteral("frmSI"));
    setWindowTitle(texts::Caption.toString());
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setGeometry(kPlace);
    Form_Load();
}

frmSI::~frmSI() = default;

void frmSI::Form_Load()
{
    // Both are asked, whatever the first answers.
    const bool tokenMatches = common::trimBlanks(platform::argumentText(m_services.arguments())) == LaunchToken();
    const bool anotherCopy = m_services.anotherCopyRunning();
    if (!tokenMatches || anotherCopy)
        return;
    m_launched = true;
    LaunchSystemInfo();
}

}  // namespace sysinfo
