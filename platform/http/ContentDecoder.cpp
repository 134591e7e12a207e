/*
 * Undoes a reply's content coding piece by piece, appending to the caller's buffer. forEncoding()
 * picks a pass-through or a zlib decoder by the coding's name; the caller then gives decode() the
 * pieces in order, as zlib's state carries over between calls, and can ask complete() after the
 * last. Both decoders hold the bound against all of `out`, not against one piece.
 */
#include "platform/http/ContentDecoder.h"

#include <zlib.h>

#include <array>

namespace platform {

namespace {

class Identity : public ContentDecoder {
public:
    Result decode(QByteArrayView in, QByteArray& out, qint64 max) override
    {
        // Room for one byte past the bound, so that the excess shows in the size: with max 10 and
        // 8 bytes held, 3 bytes of a 5-byte piece are taken and the result is TooLarge.
        const qint64 room = max + 1 - out.size();
        out.append(in.first(std::min<qint64>(in.size(), std::max<qint64>(room, 0))));
        return out.size() > max ? Result::TooLarge : Result::Ok;
    }
    bool complete() const override { return true; }
};

// gzip and zlib streams (zlib tells them apart by their first bytes); members that follow one
// another are read one after the other.
class Inflate : public ContentDecoder {
public:
    Inflate() { m_ready = inflateInit2(&m_z, 15 + 32) == Z_OK; }
    ~Inflate() override
    {
        if (m_ready)
            inflateEnd(&m_z);
    }
    Inflate(const Inflate&) = delete;
    Inflate& operator=(const Inflate&) = delete;

    Result decode(QByteArrayView in, QByteArray& out, qint64 max) override
    {
        if (!m_ready)
            return Result::Broken;
        std::array<char, 16384> buffer{};
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        m_z.avail_in = static_cast<uInt>(in.size());
        bool more = m_z.avail_in > 0;
        while (more) {
            // Reset only when more input turns up, so that complete() stays true for a body that
            // stops right after a member.
            if (m_ended) {
                inflateReset(&m_z);
                m_ended = false;
            }
            m_z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            m_z.avail_out = static_cast<uInt>(buffer.size());
            const int status = inflate(&m_z, Z_NO_FLUSH);
            out.append(buffer.data(), static_cast<qsizetype>(buffer.size() - m_z.avail_out));
            if (out.size() > max)
                return Result::TooLarge;
            if (status == Z_STREAM_END) {
                m_ended = true;
                more = m_z.avail_in > 0;
            } else if (status == Z_BUF_ERROR) {
                more = false;  // it waits for more input
            } else if (status != Z_OK) {
                return Result::Broken;
            } else {
                // A full buffer may mean that zlib still holds output, even with the input used
                // up.
                more = m_z.avail_in > 0 || m_z.avail_out == 0;
            }
        }
        return Result::Ok;
    }
    bool complete() const override { return m_ended; }

private:
    z_stream m_z{};
    bool m_ready = false;
    bool m_ended = false;
};

}  // namespace

std::unique_ptr<ContentDecoder> ContentDecoder::forEncoding(QByteArrayView coding)
{
    const QByteArray name = coding.toByteArray().trimmed().toLower();
    if (name.isEmpty() || name == "identity")
        return std::make_unique<Identity>();
    if (name == "gzip" || name == "x-gzip" || name == "deflate")
        return std::make_unique<Inflate>();
    return nullptr;
}

}  // namespace platform
