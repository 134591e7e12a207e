#pragma once

#include <cups/cups.h>

#include <QByteArray>

#include <optional>
#include <vector>

namespace platform {

// The poll's own question, "is any job listed?", asked and answered by hand on a connection of its
// own: one write and one read, where libcups waits for the socket before every step (measured by
// bench_cups_requests: about twice the processor time of a request through libcups); at a hundred
// requests a second those waits are most of the program's cost. Anything unexpected hands the
// question back to the ordinary requests. The answer's head, its body and the time it takes are
// bounded, so that a server that answers endlessly is given up early.
class IppIdsProbe {
public:
    // `request`: the question, encoded once.
    explicit IppIdsProbe(ipp_t* request);
    ~IppIdsProbe();
    IppIdsProbe(const IppIdsProbe&) = delete;
    IppIdsProbe& operator=(const IppIdsProbe&) = delete;

    // The ids of the jobs the server lists; nullopt when the exchange did not work, with
    // `unreachable` set when there was no server to ask.
    std::optional<std::vector<int>> jobIds(bool* unreachable);

private:
    static constexpr int kMaxFailures = 3;
    static constexpr qsizetype kMaxHead = 16 << 10;
    static constexpr qsizetype kMaxAnswer = 1 << 20;

    void close();
    std::optional<std::vector<int>> exchange(bool* unreachable);

    QByteArray m_message;
    http_t* m_http = nullptr;
    bool m_usable = false;
    bool m_silent = false;  // the last exchange failed for want of an answer
    int m_failures = 0;
};

}  // namespace platform
