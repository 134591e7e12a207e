#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace platform {

// Undoes a reply's content coding as its bytes arrive, never holding more than the caller's
// bound: a small compressed body that would unpack to gigabytes stops at the bound.
class ContentDecoder {
public:
    enum class Result { Ok, TooLarge, Broken };

    // A decoder for a Content-Encoding value ("", identity, gzip, x-gzip, deflate), or none
    // for a coding it does not read.
    static std::unique_ptr<ContentDecoder> forEncoding(QByteArrayView coding);

    virtual ~ContentDecoder() = default;
    // Appends what `in` decodes to onto `out`; TooLarge once `out` holds more than `max` bytes.
    virtual Result decode(QByteArrayView in, QByteArray& out, qint64 max) = 0;
    // True when the bytes given so far end where the coding says the body ends.
    virtual bool complete() const = 0;
};

}  // namespace platform
