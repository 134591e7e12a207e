/*
 * Drives one curl easy handle through the multi interface from a Qt event loop. curl tells
 * onSocket() and onTimer() what to wait for; the notifiers and the timer then call act(), which
 * lets curl go on and quits the loop once the transfer is done. run() blocks in that loop and
 * returns the result act() stored.
 */
#include "platform/http/CurlTransfer.h"

#include <QSocketNotifier>

#include <climits>
#include <mutex>
#include <new>

namespace platform {

namespace {

void initialiseCurlOnce()
{
    static std::once_flag once;
    // Other threads that arrive during the first call wait here until curl is initialised.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlTransfer::CurlTransfer()
{
    initialiseCurlOnce();
    m_multi.reset(curl_multi_init());
    m_easy.reset(curl_easy_init());
    if (!m_multi || !m_easy)
        throw std::bad_alloc();
    curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETFUNCTION, &CurlTransfer::onSocket);
    curl_multi_setopt(m_multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERFUNCTION, &CurlTransfer::onTimer);
    curl_multi_setopt(m_multi.get(), CURLMOPT_TIMERDATA, this);
    m_timer.setSingleShot(true);
    // CURL_SOCKET_TIMEOUT tells curl that its time ran out, not that a socket is ready.
    QObject::connect(&m_timer, &QTimer::timeout, &m_loop, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

CurlTransfer::~CurlTransfer()
{
    // Removing the handle closes its connection; curl lets go of its sockets meanwhile.
    if (m_added)
        curl_multi_remove_handle(m_multi.get(), m_easy.get());
    // While the watches still exist: cleaning up may hand back sockets of curl's own.
    m_easy.reset();
    m_multi.reset();
}

std::optional<CURLcode> CurlTransfer::run()
{
    m_result.reset();
    // Adding the handle makes curl ask for a time-out through onTimer(); when that fires inside
    // the loop, act() starts the transfer.
    if (curl_multi_add_handle(m_multi.get(), m_easy.get()) != CURLM_OK)
        return CURLE_FAILED_INIT;
    m_added = true;
    m_loop.exec();
    m_timer.stop();
    // curl may still hold open sockets here, and an enabled notifier would call act() from a later
    // event loop.
    for (auto& [socket, watch] : m_watches) {
        for (auto* notifier : {watch.read.get(), watch.write.get()})
            if (notifier)
                notifier->setEnabled(false);
    }
    return m_result;
}

void CurlTransfer::stop()
{
    // Only the loop ends here. The handle stays added until the destructor removes it, so a curl
    // callback can call this while curl is still running.
    m_loop.quit();
}

int CurlTransfer::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    static_cast<CurlTransfer*>(self)->watch(socket, what);
    return 0;
}

int CurlTransfer::onTimer(CURLM*, long timeoutMs, void* self)
{
    auto* transfer = static_cast<CurlTransfer*>(self);
    // curl is not to be called back from inside this callback: even a time-out of 0 waits for
    // the event loop.
    if (timeoutMs < 0)
        transfer->m_timer.stop();
    else
        transfer->m_timer.start(static_cast<int>(std::min<long>(timeoutMs, INT_MAX)));
    return 0;
}

void CurlTransfer::watch(curl_socket_t socket, int what)
{
    if (what == CURL_POLL_REMOVE) {
        const auto it = m_watches.find(socket);
        if (it == m_watches.end())
            return;
        for (auto* notifier : {&it->second.read, &it->second.write}) {
            if (*notifier) {
                (*notifier)->setEnabled(false);
                m_retired.push_back(std::move(*notifier));
            }
        }
        m_watches.erase(it);
        return;
    }
    Watch& w = m_watches[socket];
    const auto want = [&](std::unique_ptr<QSocketNotifier>& notifier, QSocketNotifier::Type type, int events,
                          bool wanted) {
        // A notifier is made when its direction is first wanted, then only switched on or off:
        // going from CURL_POLL_INOUT to CURL_POLL_IN keeps the write notifier but disables it.
        if (wanted && !notifier) {
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, &m_loop,
                             [this, socket, events] { act(socket, events); });
        }
        if (notifier)
            notifier->setEnabled(wanted);
    };
    want(w.read, QSocketNotifier::Read, CURL_CSELECT_IN, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    want(w.write, QSocketNotifier::Write, CURL_CSELECT_OUT, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void CurlTransfer::act(curl_socket_t socket, int events)
{
    // Events that arrive after the end are dropped, so the stored result stands.
    if (m_result)
        return;
    int running = 0;
    curl_multi_socket_action(m_multi.get(), socket, events, &running);
    int queued = 0;
    // curl reports a finished transfer through this queue, so it is emptied after every action.
    while (const CURLMsg* message = curl_multi_info_read(m_multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy.get()) {
            m_result = message->data.result;
            m_loop.quit();
        }
    }
}

}  // namespace platform
