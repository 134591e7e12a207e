#pragma once

#include <QEventLoop>
#include <QTimer>

#include <curl/curl.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace platform {

// One libcurl transfer run by the calling thread's Qt event loop: curl's sockets are watched by
// socket notifiers and its time-outs by a timer, so the thread's windows keep handling their
// messages while it runs. The caller sets the easy handle's options, then runs it.
class CurlTransfer {
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* easy() const { return m_easy.get(); }

    // Runs the transfer to its end and gives curl's result; nothing when stop() ended it first or
    // the thread's event loops were told to quit.
    std::optional<CURLcode> run();
    // Ends a running transfer at once; safe from its callbacks and from any event handler.
    void stop();

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };
    static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
    static int onTimer(CURLM* multi, long timeoutMs, void* self);
    void watch(curl_socket_t socket, int what);
    void act(curl_socket_t socket, int events);

    struct MultiCleanup {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };
    struct EasyCleanup {
        void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    };
    std::unique_ptr<CURLM, MultiCleanup> m_multi;
    std::unique_ptr<CURL, EasyCleanup> m_easy;
    QEventLoop m_loop;
    QTimer m_timer;
    std::map<curl_socket_t, Watch> m_watches;
    // Notifiers curl no longer wants; kept to the end, since one may be the sender of the
    // signal being handled when curl lets go of it.
    std::vector<std::unique_ptr<QSocketNotifier>> m_retired;
    std::optional<CURLcode> m_result;
    bool m_added = false;
};

}  // namespace platform
