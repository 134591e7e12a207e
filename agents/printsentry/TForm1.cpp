#include "agents/printsentry/TForm1.h"

#include "agents/printsentry/PrintCounts.h"
#include "agents/printsentry/TForm1Layout.h"
#include "agents/printsentry/TForm1Texts.h"

#include "common/AppPath.h"
#include "common/EndSignalFile.h"
#include "common/ErrorLog.h"
#include "platform/PlatformError.h"
#include "platform/forms/Application.h"
#include "platform/spooler/CupsSpooler.h"
#include "platform/win/SingleInstance.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace printsentry {

QString LaunchToken()
{
    return QStringLiteral(ROVU_PRINTSENTRY_TOKEN);
}

TForm1::TForm1(TForm1Services services)
    : m_services(std::move(services)),
      m_hostNames(m_services.lookup ? m_services.lookup : HostNames::Lookup(HostNameFromIP), *m_services.clock,
                  layout::LookupTimeoutMs, layout::LookupKeepMs)
{
    setWindowTitle(texts::FormCaption.toString());
    if (m_services.appFolder.isEmpty())
        m_services.appFolder = common::appPath();
    if (!m_services.sleep)
        m_services.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    m_spooler = m_services.spooler;
    if (!m_spooler) {
        m_ownSpooler = std::make_unique<platform::CupsSpooler>();
        m_spooler = m_ownSpooler.get();
    }
    common::setLogTool(texts::LogTool.toString());
    common::setLogFolder(m_services.appFolder);

    // Both timers start once FormCreate has let the program run.
    Timer1 = new QTimer(this);
    Timer1->setInterval(layout::PollIntervalMs);
    connect(Timer1, &QTimer::timeout, this, [this] { handled([this] { Timer1Timer(); }); });
    tmrCheckForEnd = new QTimer(this);
    tmrCheckForEnd->setInterval(layout::EndCheckIntervalMs);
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
    // The mutex: held for the life of the process; another copy holding it ends this one. A lock
    // that cannot be made ends it too, with one record: two copies would count every job twice.
    m_instanceLock = std::make_unique<platform::InstanceLock>(texts::MutexName.toString());
    if (!m_instanceLock->acquired()) {
        if (m_instanceLock->unavailable()) {
            const platform::PlatformError e = m_instanceLock->failure();
            common::WriteErrorLog(e.number(), e.source(), e.description(), QStringLiteral("FormCreate"),
                                  texts::FormClass.toString());
        }
        requestEnd();
        return;
    }
    if (platform::firstArgument(m_services.arguments) != LaunchToken()) {
        requestEnd();
        return;
    }
    common::takeEndSignal(m_services.appFolder + texts::EndSignalFile.toString(),
                          common::recordEndSignalRefusal(QStringLiteral("FormCreate"), texts::FormClass.toString()));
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
    lv1.clear();
    FPrinters.clear();
}

void TForm1::tmrCheckForEndTimer()
{
    if (common::takeEndSignal(m_services.appFolder + texts::EndSignalFile.toString(),
                              common::recordEndSignalRefusal(QStringLiteral("tmrCheckForEndTimer"),
                                                             texts::FormClass.toString()))) {
        lastPolls();
        requestEnd();
    }
}

void TForm1::lastPolls()
{
    if (!Timer1->isActive())
        return;  // never polled: start-up ended it, or it has ended already
    const platform::Clock& clock = *m_services.waitClock;
    const std::int64_t deadline = clock.monotonicMs() + layout::LastPollsMs;
    m_spooler->askNow();
    // A job shown finished is counted by the poll after; one still awaited keeps the polls going.
    // However slow the machine, the polls go on until the spooler has answered (a few polls past
    // the time at most): the time is only a bound for what it still awaits after that.
    for (int pastTheTime = 0;;) {
        handled([this] { Timer1Timer(); });
        if (!m_spooler->settling() && !m_finishedRowsWait)
            break;
        if (clock.monotonicMs() >= deadline &&
            (!m_spooler->askPending() || FPrinters.isEmpty() || ++pastTheTime > layout::LastPollsPastTheTime))
            break;
        m_services.sleep(layout::PollIntervalMs);
    }
}

void TForm1::ApplicationEvents1Exception(const std::exception&)
{
    // Dropped without a word: the next message is handled as usual.
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // A close from outside ends the program as the end signal does.
    lastPolls();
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
    return m_services.appFolder + texts::CountsFile.toString();
}

}  // namespace printsentry
