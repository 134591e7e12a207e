/*
 * Accepts connections on a free loopback port and answers from the event loop of the thread it
 * lives in, so that thread must keep processing events. Each socket gathers its bytes in a
 * property of its own until a whole request is there; the request is then recorded and the
 * response written after the delay. The connection is left open afterwards, so a client has to
 * find the reply's end from its framing.
 */
#include "LocalHttpServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

LocalHttpServer::LocalHttpServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            if (m_mode == Mode::CloseAtOnce) {
                socket->close();
                continue;
            }
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        }
    });
}

QByteArray LocalHttpServer::response(int status, const QByteArray& reason, const QByteArray& body,
                                     const QByteArray& extraHeaders)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

QUrl LocalHttpServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void LocalHttpServer::serve(QTcpSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    // The 4 is the length of the blank line's CR LF CR LF. With end at 100 and a body of 4 bytes,
    // nothing is recorded before 108 bytes are there.
    if (buffer.size() < end + 4 + length)
        return;
    request.body = buffer.mid(end + 4, length);
    socket->setProperty("buffer", buffer.mid(end + 4 + length));
    m_requests.append(request);
    if (m_mode == Mode::NeverAnswer)
        return;
    // The socket may be deleted during the delay, which clears the QPointer. The response is
    // copied now, so a later setResponse does not change this answer.
    QPointer<QTcpSocket> target(socket);
    QTimer::singleShot(m_delayMs, this, [target, raw = m_response] {
        if (target)
            target->write(raw);
    });
}
