#pragma once

#include <QByteArray>
#include <QUrl>

#include <atomic>
#include <thread>

// A hostile HTTP server on 127.0.0.1 for one request: it answers with the reply the test
// describes, framed, coded, cut or paced as told, on a thread of its own and as fast as the
// client reads, like a server that owes the client nothing. It stops sending as soon as the
// client goes, and ends within seconds when no client comes.
class FramedBodyServer {
public:
    enum class Framing {
        ContentLength,   // the length of the (coded) body declared up front
        Chunked,         // chunks of up to 64 KiB
        OneChunk,        // a single chunk as long as the body
        CloseDelimited,  // no length: the body ends when the server closes
    };
    enum class Coding { Identity, Gzip, ZlibDeflate, RawDeflate };

    struct Reply {
        Framing framing = Framing::ContentLength;
        Coding coding = Coding::Identity;
        QByteArray body{};                          // the body before coding...
        qint64 generatedBytes = 0;                  // ...or that many "A", made as they are sent
        QByteArray statusLine = "HTTP/1.1 200 OK";  // without its CR LF
        QByteArray header{};          // lines sent as they stand after the framing's own, each ending in CR LF
        QByteArray beforeReply{};     // sent before the status line: interim replies
        bool interimFlood = false;    // "100 Continue" without end, never a reply
        qint64 padHeaderBytes = 0;    // one header line of that many bytes before the others
        QByteArray chunkExtension{};  // after every chunk size, the last one's included
        QByteArray trailer{};         // lines after the last chunk, each ending in CR LF
        bool trailerFlood = false;    // ... then trailer lines without end
        bool extensionFlood = false;  // the first chunk size followed by an extension without end
        qint64 cutAfter = -1;         // the connection ends after that many bytes of the (coded) body
        bool resetAtCut = false;      // ... with a reset rather than an orderly close
        int trickleMs = 0;            // the body one byte at a time, this far apart
    };

    explicit FramedBodyServer(Reply reply);
    // A body of that many "A" in that framing.
    FramedBodyServer(Framing framing, qint64 generatedBytes, Coding coding = Coding::Identity);
    ~FramedBodyServer();
    FramedBodyServer(const FramedBodyServer&) = delete;
    FramedBodyServer& operator=(const FramedBodyServer&) = delete;

    QUrl url() const;
    // True once the server has stopped: the client closed the connection, or it never came.
    bool finished() const { return m_finished; }
    // True when the client closed the connection (before or after the whole reply was sent).
    bool clientWent() const { return m_clientWent; }
    // Bytes written to the connection after the header, framing and coding included.
    qint64 bodyBytesSent() const { return m_sent; }
    // The request as it arrived, once the server has read it.
    QByteArray request() const;

private:
    void run();
    void serve(int fd);
    bool sendAll(int fd, const QByteArray& bytes);

    Reply m_reply;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_clientWent{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<bool> m_requestRead{false};
    QByteArray m_request;
    std::thread m_thread;
};
