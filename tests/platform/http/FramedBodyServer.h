#pragma once

#include <QByteArray>
#include <QUrl>

#include <atomic>
#include <thread>

// A hostile HTTP server on 127.0.0.1 for one request: it answers with a large body in the framing
// the test names, on a thread of its own and as fast as the client reads, like a server that owes
// the client nothing. It stops sending as soon as the client goes, and ends within seconds when
// no client comes.
class FramedBodyServer {
public:
    enum class Framing {
        ContentLength,   // the whole length declared up front
        Chunked,         // chunks of 64 KiB
        OneChunk,        // a single chunk as long as the body
        CloseDelimited,  // no length: the body ends when the server closes
        GzipLength,      // gzip-encoded, the (small) compressed length declared
        GzipChunked,     // gzip-encoded, compressed as it is sent, in chunks
    };

    FramedBodyServer(Framing framing, qint64 bodyBytes);
    ~FramedBodyServer();
    FramedBodyServer(const FramedBodyServer&) = delete;
    FramedBodyServer& operator=(const FramedBodyServer&) = delete;

    QUrl url() const;
    // True once the server has stopped: the client closed the connection, or it never came.
    bool finished() const { return m_finished; }
    // True when the client closed the connection (before or after the whole body was sent).
    bool clientWent() const { return m_clientWent; }
    // Bytes written to the connection after the header, framing and compression included.
    qint64 bodyBytesSent() const { return m_sent; }

private:
    void run();
    bool sendAll(int fd, const QByteArray& bytes);

    Framing m_framing;
    qint64 m_bodyBytes;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_clientWent{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_thread;
};
