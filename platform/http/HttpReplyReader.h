#pragma once

#include "platform/http/ContentDecoder.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <utility>

namespace platform {

// Reads an HTTP/1.1 reply as its bytes arrive: the status line, the header, and the body however
// it is framed (Content-Length, chunked, or ended by the close) and coded (gzip, deflate). Every
// byte is counted as it comes, so a reply over the bound is refused at the bound, whatever it
// declares and however fast it is sent. The header, each chunk's size line and the trailer are
// held to the same bound as the body.
class HttpReplyReader {
public:
    enum class Outcome {
        Reading,          // more bytes are wanted
        Complete,         // the body is all there
        TooLarge,         // the header or the body, as sent or as decoded, passed the bound
        Malformed,        // no HTTP/1.x reply
        UnknownEncoding,  // a transfer or content coding it does not read
        Undecodable,      // the compressed body is broken or cut short
    };

    explicit HttpReplyReader(qint64 maxBodyBytes);

    void feed(QByteArrayView bytes);
    // The connection ended: a body that ends with it is complete; any other stays unfinished.
    void closed();

    Outcome outcome() const { return m_outcome; }
    // True once the final header (not an interim 1xx one) is read.
    bool headerRead() const { return m_headerRead; }
    int status() const { return m_status; }
    const QByteArray& reason() const { return m_reason; }
    // The value of a header field (its name in any case), the last one when it repeats.
    QByteArray header(QByteArrayView name) const;
    const QByteArray& body() const { return m_body; }

private:
    enum class Part { StatusLine, Header, LengthBody, ChunkSize, ChunkData, ChunkEnd, Trailer, CloseBody, End };

    bool takeLine(QByteArrayView& bytes, QByteArray& line);
    void statusLine(const QByteArray& line);
    void headerLine(const QByteArray& line);
    void headerEnded();
    void chunkSize(const QByteArray& line);
    void bodyBytes(QByteArrayView bytes);
    void bodyEnded();
    void end(Outcome outcome);

    qint64 m_max;
    Outcome m_outcome = Outcome::Reading;
    Part m_part = Part::StatusLine;
    QByteArray m_line;
    qint64 m_headerBytes = 0;
    bool m_headerRead = false;
    int m_status = 0;
    QByteArray m_reason;
    QList<std::pair<QByteArray, QByteArray>> m_fields;  // names in lower case
    qint64 m_left = 0;                                  // of the body or the chunk
    qint64 m_wireBytes = 0;
    std::unique_ptr<ContentDecoder> m_decoder;
    QByteArray m_body;
};

}  // namespace platform
