#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

// A small HTTP server on 127.0.0.1 (an ephemeral port) for the tests: it records each request
// and answers it with the bytes the test gives, late, or never.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
    };
    enum class Mode { Answer, NeverAnswer, CloseAtOnce };

    LocalHttpServer();

    // A whole response: status line, Content-Length, the extra header lines, the body.
    static QByteArray response(int status, const QByteArray& reason, const QByteArray& body,
                               const QByteArray& extraHeaders = {});
    void setResponse(const QByteArray& raw) { m_response = raw; }
    void setMode(Mode mode) { m_mode = mode; }
    void setDelayMs(int ms) { m_delayMs = ms; }

    QUrl url(const QString& path) const;
    const QList<Request>& requests() const { return m_requests; }

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QByteArray m_response;
    Mode m_mode = Mode::Answer;
    int m_delayMs = 0;
    QList<Request> m_requests;
};
