#include "platform/spooler/CupsConnection.h"

#include <utility>

namespace platform {
namespace {

constexpr int kQuietMs = 1000;
constexpr int kAttempts = 3;  // a connection the server closed, then a login

}  // namespace

void ServerQuiet::begin()
{
    m_until = QDeadlineTimer(kQuietMs);
}

CupsConnection::~CupsConnection()
{
    close();
}

http_t* CupsConnection::http()
{
    if (m_http && std::exchange(m_stale, false) && httpReconnect2(m_http, kConnectMs, nullptr) != 0) {
        close();
        return nullptr;
    }
    if (!m_http) {
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs, nullptr);
        if (m_http)
            httpSetTimeout(m_http, kAnswerSeconds, nullptr, nullptr);
    }
    return m_http;
}

void CupsConnection::close()
{
    if (m_http)
        httpClose(m_http);
    m_http = nullptr;
    m_stale = false;
}

void CupsConnection::failed()
{
    close();
    m_quiet.begin();
}

http_status_t CupsConnection::request(http_state_t method, const char* resource,
                                      const std::function<bool(http_t*)>& writeBody, std::int64_t bodyLength)
{
    http_t* http = this->http();
    if (!http)
        return HTTP_STATUS_ERROR;
    http_status_t status = HTTP_STATUS_ERROR;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_AUTHORIZATION, httpGetAuthString(http));
        if (writeBody) {
            httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
            httpSetLength(http, std::size_t(bodyLength));
        }
        const int sent = method == HTTP_STATE_HEAD  ? httpHead(http, resource)
                         : method == HTTP_STATE_GET ? httpGet(http, resource)
                                                    : httpPost(http, resource);
        if (sent != 0) {
            // A file's read is asked again on a new connection. An IPP request is not: a connection
            // broken under it says the server was away (restarted, perhaps), which the caller is told.
            if (method == HTTP_STATE_POST || httpReconnect2(http, kConnectMs, nullptr) != 0)
                return HTTP_STATUS_ERROR;
            continue;
        }
        // The whole request, then its answer: no "100 Continue" round trip, which at a hundred
        // requests a second is a good part of both sides' cost.
        if (writeBody && !writeBody(http))
            return HTTP_STATUS_ERROR;
        do
            status = httpUpdate(http);
        while (status == HTTP_STATUS_CONTINUE);
        if (status != HTTP_STATUS_UNAUTHORIZED)
            break;
        httpFlush(http);
        const char* verb = method == HTTP_STATE_HEAD ? "HEAD" : method == HTTP_STATE_GET ? "GET" : "POST";
        if (cupsDoAuthentication(http, verb, resource) != 0 || httpReconnect2(http, kConnectMs, nullptr) != 0)
            break;
    }
    if (status != HTTP_STATUS_OK && status != HTTP_STATUS_ERROR)
        httpFlush(http);
    return status;
}

http_status_t CupsConnection::get(const char* resource, const std::function<bool(const char*, std::size_t)>& sink)
{
    const http_status_t status = request(HTTP_STATE_GET, resource);
    if (status != HTTP_STATUS_OK)
        return status;
    static thread_local char buffer[65536];
    ssize_t n = 0;
    bool wanted = true;
    while (wanted && (n = httpRead2(m_http, buffer, sizeof buffer)) > 0)
        wanted = sink(buffer, std::size_t(n));
    if (n < 0)
        return HTTP_STATUS_ERROR;
    if (!wanted)
        drop();
    return status;
}

}  // namespace platform
