/*
 * Sends one file over a blocking TCP connection and waits for the receiver to close it. The header
 * goes out with the first block, and each block is drained before the next is read, so about one
 * chunk is held in memory. Each failure ends in fail(), whose result of 1 becomes that of
 * upload().
 */
#include "tools/station/Upload.h"

#include "platform/win/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>

#include <cstdio>

namespace station {
namespace {

int fail(const QString& why)
{
    std::fputs(qPrintable(QStringLiteral("upload: %1\n").arg(why)), stderr);
    return 1;
}

}  // namespace

int upload(const UploadOptions& options)
{
    QFile file(options.file);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(options.file, file.errorString()));
    const QString name = options.name.isEmpty() ? QFileInfo(options.file).fileName() : options.name;
    const std::int64_t size = file.size();

    QTcpSocket socket;
    if (!options.source.isEmpty() && !socket.bind(QHostAddress(options.source), 0))
        return fail(QStringLiteral("%1: %2").arg(options.source, socket.errorString()));
    socket.connectToHost(options.host, static_cast<quint16>(options.port));
    if (!socket.waitForConnected(options.waitMs))
        return fail(socket.errorString());

    const std::int64_t limit = options.stopAfter < 0 ? size : std::min(options.stopAfter, size);
    // Announces the full size even when stopAfter cuts the content short, so the receiver can tell
    // that bytes are missing.
    QByteArray block = QByteArray::number(static_cast<qlonglong>(size)) + ',' + platform::toAnsi(name) + ':';
    std::int64_t sent = 0;
    const std::int64_t chunk = std::max<std::int64_t>(1, options.chunk);
    // The body runs at least once, so an empty file still sends its header. With 150000 bytes and
    // a chunk of 65536, the reads are 65536, 65536 and 18928 bytes.
    do {
        const QByteArray bytes = file.read(std::min(chunk, limit - sent));
        sent += bytes.size();
        block += bytes;
        if (socket.write(block) != block.size())
            return fail(socket.errorString());
        block.clear();
        // waitMs limits each wait, not the whole transfer.
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(options.waitMs))
                return fail(socket.errorString());
    } while (sent < limit);

    if (sent < size) {
        socket.abort();
        return fail(QStringLiteral("stopped after %1 of %2 bytes, as asked").arg(sent).arg(size));
    }
    // The receiver ends the upload by closing the connection.
    if (socket.state() == QAbstractSocket::ConnectedState && !socket.waitForDisconnected(options.waitMs))
        return fail(QStringLiteral("all %1 bytes sent, but the receiver did not close the connection").arg(size));
    return 0;
}

}  // namespace station
