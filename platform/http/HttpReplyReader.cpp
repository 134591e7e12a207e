/*
 * Turns the bytes of one HTTP reply into status, fields and decoded body with a state machine that
 * can stop at any byte and go on with the next piece. feed acts on m_part: line parts go through
 * takeLine to a handler, body parts through bodyBytes to the decoder, and the handlers choose the
 * next part. m_line, m_left and the byte counts carry unfinished work between calls. Success and
 * failure both pass through end, after which further bytes are ignored. The caller feeds pieces in
 * order, then calls closed, and must check the outcome, since a failed reply can leave a partial
 * body.
 */
#include "platform/http/HttpReplyReader.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

// Empty text needs its own test, because all_of holds for no characters; a sign or leading blank,
// which toLongLong would accept, fails here.
bool digitsOnly(const QByteArray& text, int base)
{
    const auto digit = [base](char c) {
        const auto u = static_cast<unsigned char>(c);
        return base == 16 ? std::isxdigit(u) != 0 : std::isdigit(u) != 0;
    };
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), digit);
}

// A decimal or hexadecimal count of digits only, or -1; so are counts of more than 15 digits.
qint64 countOf(const QByteArray& text, int base)
{
    if (!digitsOnly(text, base) || text.size() > 15)
        return -1;
    // Fifteen hexadecimal digits are 60 bits, so this cannot overflow.
    return text.toLongLong(nullptr, base);
}

}  // namespace

HttpReplyReader::HttpReplyReader(qint64 maxBodyBytes) : m_max(maxBodyBytes) {}

QByteArray HttpReplyReader::header(QByteArrayView name) const
{
    const QByteArray lower = name.toByteArray().toLower();
    QByteArray value;
    for (const auto& [field, text] : m_fields)
        if (field == lower)
            value = text;
    return value;
}

void HttpReplyReader::feed(QByteArrayView bytes)
{
    QByteArray line;
    while (m_outcome == Outcome::Reading && !bytes.isEmpty()) {
        switch (m_part) {
        case Part::StatusLine:
        case Part::Header:
        case Part::ChunkSize:
        case Part::ChunkEnd:
        case Part::Trailer:
            // False means that the line continues in the next piece or that the bound ended the
            // reading; either way these bytes are done with.
            if (!takeLine(bytes, line))
                return;
            if (m_part == Part::StatusLine)
                statusLine(line);
            else if (m_part == Part::Header)
                headerLine(line);
            else if (m_part == Part::ChunkSize)
                chunkSize(line);
            else if (m_part == Part::ChunkEnd && line.isEmpty())
                m_part = Part::ChunkSize;
            else if (m_part == Part::ChunkEnd)
                end(Outcome::Malformed);
            else if (line.isEmpty())
                bodyEnded();
            break;
        case Part::LengthBody:
        case Part::ChunkData: {
            // With m_left at 10, pieces of 4 and 8 bytes give 4 and then 6 to the body; the last 2
            // stay in bytes for the next part.
            const QByteArrayView piece = bytes.first(std::min<qint64>(bytes.size(), m_left));
            bytes = bytes.sliced(piece.size());
            m_left -= piece.size();
            bodyBytes(piece);
            // bodyBytes may just have ended the reading with a failure, which bodyEnded would
            // overwrite.
            if (m_left == 0 && m_outcome == Outcome::Reading) {
                if (m_part == Part::ChunkData)
                    m_part = Part::ChunkEnd;
                else
                    bodyEnded();
            }
            break;
        }
        case Part::CloseBody:
            bodyBytes(bytes);
            bytes = {};
            break;
        case Part::End:
            return;
        }
    }
}

void HttpReplyReader::closed()
{
    // A close in any other unfinished part leaves the outcome at Reading, which tells the caller
    // that the reply was cut short.
    if (m_outcome == Outcome::Reading && m_part == Part::CloseBody)
        bodyEnded();
}

bool HttpReplyReader::takeLine(QByteArrayView& bytes, QByteArray& line)
{
    const qsizetype newline = bytes.indexOf('\n');
    const QByteArrayView piece = newline < 0 ? bytes : bytes.first(newline + 1);
    bytes = bytes.sliced(piece.size());
    // Counted before it is stored, so an endless line cannot grow m_line past the bound.
    m_headerBytes += piece.size();
    if (m_headerBytes > m_max) {
        end(Outcome::TooLarge);
        return false;
    }
    m_line += piece;
    if (newline < 0)
        return false;
    line = m_line.chopped(m_line.endsWith("\r\n") ? 2 : 1);
    m_line.clear();
    return true;
}

void HttpReplyReader::statusLine(const QByteArray& line)
{
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> parts = line.split(' ');
    if (!line.startsWith("HTTP/1.") || parts.size() < 2 || parts[1].size() != 3) {
        end(Outcome::Malformed);
        return;
    }
    // "2x0" gives -1 and "099" gives 99, so the one test below refuses both.
    m_status = static_cast<int>(countOf(parts[1], 10));
    if (m_status < 100) {
        end(Outcome::Malformed);
        return;
    }
    const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
    m_reason = reasonAt < 0 ? QByteArray() : line.mid(reasonAt + 1).trimmed();
    // Drops the fields of an interim reply, which must not mix with those of the final one.
    m_fields.clear();
    m_part = Part::Header;
}

void HttpReplyReader::headerLine(const QByteArray& line)
{
    if (line.isEmpty()) {
        headerEnded();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        end(Outcome::Malformed);
        return;
    }
    m_fields.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
}

void HttpReplyReader::headerEnded()
{
    // An interim reply (100 Continue and its kin) is followed by the real one.
    if (m_status < 200 && m_status != 101) {
        m_part = Part::StatusLine;
        m_headerBytes = 0;
        return;
    }
    m_headerRead = true;
    m_headerBytes = 0;
    // These statuses have no body, whatever length the header declares. No decoder exists yet,
    // which bodyEnded accepts.
    if (m_status < 200 || m_status == 204 || m_status == 304) {
        bodyEnded();
        return;
    }
    m_decoder = ContentDecoder::forEncoding(header("content-encoding"));
    if (!m_decoder) {
        end(Outcome::UnknownEncoding);
        return;
    }
    // Looked at before Content-Length, which is ignored when a transfer coding is present.
    const QByteArray transfer = header("transfer-encoding").trimmed().toLower();
    if (!transfer.isEmpty()) {
        if (transfer != "chunked")
            end(Outcome::UnknownEncoding);
        else
            m_part = Part::ChunkSize;
        return;
    }
    QByteArray declared;
    for (const auto& [field, text] : m_fields) {
        if (field != "content-length")
            continue;
        // Equal repeats are harmless, but two different lengths leave the end of the body
        // undecided.
        if (!declared.isNull() && declared != text) {
            end(Outcome::Malformed);
            return;
        }
        declared = text;
    }
    if (declared.isNull()) {
        m_part = Part::CloseBody;
        return;
    }
    m_left = countOf(declared, 10);
    // countOf gives -1 for both cases: "12x" is malformed, while a number of 16 digits is too
    // large.
    if (m_left < 0)
        end(digitsOnly(declared, 10) ? Outcome::TooLarge : Outcome::Malformed);
    else if (m_left > m_max)
        end(Outcome::TooLarge);
    else if (m_left == 0)
        bodyEnded();
    else
        m_part = Part::LengthBody;
}

void HttpReplyReader::chunkSize(const QByteArray& line)
{
    // "1a2b;name=value": the extension is of no use here.
    const qsizetype extension = line.indexOf(';');
    // "1a2b" gives 6699. The size is not compared with m_max here; bodyBytes counts the data of
    // all chunks together as it arrives.
    m_left = countOf((extension < 0 ? line : line.first(extension)).trimmed(), 16);
    if (m_left < 0) {
        end(Outcome::Malformed);
        return;
    }
    // The new count covers the line end after this chunk's data and the next size line, or the
    // whole trailer.
    m_headerBytes = 0;
    m_part = m_left == 0 ? Part::Trailer : Part::ChunkData;
}

void HttpReplyReader::bodyBytes(QByteArrayView bytes)
{
    m_wireBytes += bytes.size();
    if (m_wireBytes > m_max) {
        end(Outcome::TooLarge);
        return;
    }
    // The decoder gets the bound as well, since few compressed bytes can unpack to very many.
    switch (m_decoder->decode(bytes, m_body, m_max)) {
    case ContentDecoder::Result::Ok:
        break;
    case ContentDecoder::Result::TooLarge:
        end(Outcome::TooLarge);
        break;
    case ContentDecoder::Result::Broken:
        end(Outcome::Undecodable);
        break;
    }
}

void HttpReplyReader::bodyEnded()
{
    // A compressed body can reach its framed end with its stream unfinished, so the decoder has
    // the last word.
    end(!m_decoder || m_decoder->complete() ? Outcome::Complete : Outcome::Undecodable);
}

void HttpReplyReader::end(Outcome outcome)
{
    m_outcome = outcome;
    m_part = Part::End;
}

}  // namespace platform
