#pragma once

#include <QDeadlineTimer>

#include <cups/cups.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

struct IppFree {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// When the server is next asked anything: a server that stops answering fails the poll instead
// of stalling it, and is left alone for a moment after, so that the program's other timers (its
// end check) still run about on time. Shared by every connection to it.
class ServerQuiet {
public:
    bool now() const { return !m_until.hasExpired(); }
    void begin();

private:
    QDeadlineTimer m_until;
};

// One connection to the server the environment names (CUPS_SERVER, client.conf), made when first
// needed and kept open between requests; every request to the server goes through request().
class CupsConnection {
public:
    static constexpr int kConnectMs = 500;
    static constexpr double kAnswerSeconds = 0.5;

    explicit CupsConnection(ServerQuiet& quiet) : m_quiet(quiet) {}
    ~CupsConnection();
    CupsConnection(const CupsConnection&) = delete;
    CupsConnection& operator=(const CupsConnection&) = delete;

    // The connection, nullptr when the server cannot be reached.
    http_t* http();
    // The next request connects afresh (the login libcups answered stays).
    void drop() { m_stale = true; }
    // A broken exchange: the connection goes and every request waits for a moment.
    void failed();
    bool quiet() const { return m_quiet.now(); }

    // Sends a request (HEAD, GET, or a POST whose body `writeBody` writes) and reads the head of its
    // answer; the answer's status, HTTP_STATUS_ERROR where the exchange broke. A login the server
    // asks for is answered where the user can give one without a password; a HEAD or GET that finds
    // the kept connection closed is sent again on a new one, a POST is not. On HTTP_STATUS_OK the
    // body is the caller's to read; any other answer has been read past.
    http_status_t request(http_state_t method, const char* resource,
                          const std::function<bool(http_t*)>& writeBody = nullptr, std::int64_t bodyLength = 0);

    // A GET of the resource, its body handed to `sink` until it wants no more; the answer's status.
    // The rest of an answer not wanted is not worth its transfer: the connection goes instead.
    http_status_t get(const char* resource, const std::function<bool(const char*, std::size_t)>& sink);

    // The next IPP request id.
    int nextRequestId() { return ++m_requestId; }

private:
    void close();

    ServerQuiet& m_quiet;
    http_t* m_http = nullptr;
    bool m_stale = false;
    int m_requestId = 0;
};

}  // namespace platform
