#include "agents/printsentry/TForm1.h"

#include "agents/printsentry/PrintCounts.h"
#include "agents/printsentry/PrintSentryLayout.h"
#include "agents/printsentry/PrintSentryTexts.h"

#include "common/AppPath.h"
#include "common/EndSignalFile.h"
#include "common/ErrorLog.h"
#include "platform/forms/Application.h"
#include "platform/spooler/CupsSpooler.h"
#include "platform/win/SingleInstance.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

namespace printsentry {


const QString kLaunchToken = QStringLiteral(ROVU_PRINTSENTRY_TOKEN);

TForm1::TForm1(TForm1Services services)
    : m_services(std::move(services)),
      m_hostNames(m_services.lookup ? m_services.lookup : HostNames::Lookup(HostNameFromIP), *m_services.clock,
                  kLookupTimeoutMs, kLookupKeepMs)
{
    setWindowTitle(kFormCaption);
    if (m_services.appFolder.isEmpty())
        m_services.appFolder = common::appPath();
    m_spooler = m_services.spooler;
    if (!m_spooler) {
        m_ownSpooler = std::make_unique<platform::CupsSpooler>();
        m_spooler = m_ownSpooler.get();
    }
    common::setLogTool(kLogTool);
    common::setLogFolder(m_services.appFolder);

    // Both timers start once FormCreate has let the program run.
    Timer1 = new QTimer(this);
    Timer1->setInterval(kPollIntervalMs);
    connect(Timer1, &QTimer::timeout, this, [this] { handled([this] { Timer1Timer(); }); });
    tmrCheckForEnd = new QTimer(this);
    tmrCheckForEnd->setInterval(kEndCheckIntervalMs);
    connect(tmrCheckForEnd, &QTimer::timeout, this, [this] { handled([this] { tmrCheckForEndTimer(); }); });
}

TForm1::~TForm1()
{
    FormDestroy();
}

template <class F>
void TForm1::handled(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        ApplicationEvents1Exception(e);
    } catch (...) {
        ApplicationEvents1Exception(std::runtime_error("unknown exception"));
    }
}

void TForm1::FormCreate()
{
    // The mutex: held for the life of the process; another copy holding it ends this one.
    m_mutex = std::make_unique<platform::InstanceLock>(kMutexName);
    if (!m_mutex->acquired()) {
        requestEnd();
        return;
    }
    if (platform::firstArgument(m_services.arguments) != kLaunchToken) {
        requestEnd();
        return;
    }
    common::takeEndSignal(m_services.appFolder + kEndSignalFile);
    takePrinters();
    Timer1->start();
    tmrCheckForEnd->start();
}

void TForm1::takePrinters()
{
    FPrinters = m_spooler->printerNames();
    m_lastPrinterListing = m_services.clock->monotonicMs();
}

void TForm1::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Jobs still in the table are not counted.
    for (int i = 0; i < static_cast<int>(lv1.size()); ++i)
        FreeJobData(i);
    lv1.clear();
    FPrinters.clear();
}

void TForm1::tmrCheckForEndTimer()
{
    if (common::takeEndSignal(m_services.appFolder + kEndSignalFile))
        requestEnd();
}

void TForm1::ApplicationEvents1Exception(const std::exception& E)
{
    // Dropped without a word: the next message is handled as usual.
    const QString message = QString::fromLocal8Bit(E.what());
    Q_UNUSED(message);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A close from outside ends the program as the end signal does.
    requestEnd();
    event->accept();
}

void TForm1::requestEnd()
{
    m_endRequested = true;
    Timer1->stop();
    tmrCheckForEnd->stop();
    QCoreApplication::exit(0);
}

QString TForm1::countsFilePath() const
{
    return m_services.appFolder + kCountsFile;
}

}  // namespace printsentry
