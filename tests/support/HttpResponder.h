#pragma once
// An HTTP/1.1 server on 127.0.0.1 for tests: each connection carries one request, read
// whole (the head, then a body of Content-Length bytes) and handed to a handler, whose
// reply goes back with "Connection: close". Over a QSslServer it speaks HTTPS.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <utility>

struct THttpRequest
{
    QByteArray Method;
    QByteArray Target;                                // as sent: the path and the query, still encoded
    QList<std::pair<QByteArray, QByteArray>> Headers; // names in lower case
    QByteArray Body;

    // The first value of a header (Name in lower case); empty when there is none.
    QByteArray Header(const QByteArray &Name) const
    {
        for (const auto &[name, value] : Headers)
            if (name == Name)
                return value;
        return QByteArray();
    }
};

struct THttpReply
{
    QByteArray Status = "200 OK"; // the code and its reason
    QByteArray ContentType = "text/html";
    QByteArray Body;
    QList<std::pair<QByteArray, QByteArray>> Headers; // besides the type, the length and Connection
    bool Silent = false; // no answer at all: the connection stays open until the client gives up
    int DelayMs = 0;     // the answer goes out this long after the request was read
};

class THttpResponder : public QObject
{
public:
    using THandler = std::function<THttpReply(const THttpRequest &)>;

    // Server: the server to listen with (a QSslServer set up for TLS), owned from here on;
    // none, a plain one.
    explicit THttpResponder(THandler Handler, QTcpServer *Server = nullptr)
        : FHandler(std::move(Handler))
        , FServer(Server ? Server : new QTcpServer)
    {
        FServer->setParent(this);
        // A TLS connection is pending only once its handshake is done.
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *s = FServer->nextPendingConnection()) {
                s->setParent(this);
                auto buffer = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] { OnRead(s, *buffer); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    bool Listen(quint16 Port = 0) { return FServer->listen(QHostAddress::LocalHost, Port); }
    bool IsListening() const { return FServer->isListening(); }
    quint16 Port() const { return FServer->serverPort(); }

private:
    void OnRead(QTcpSocket *s, QByteArray &buffer)
    {
        buffer += s->readAll();
        const qsizetype head = buffer.indexOf("\r\n\r\n");
        if (head < 0)
            return;
        THttpRequest request;
        const QList<QByteArray> lines = buffer.left(head).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.Method = first.value(0);
        request.Target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.Headers.append({lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()});
        }
        const qsizetype length = request.Header("content-length").toLongLong();
        if (buffer.size() < head + 4 + length)
            return;
        request.Body = buffer.mid(head + 4, length);
        buffer.clear();
        disconnect(s, &QTcpSocket::readyRead, this, nullptr);

        const THttpReply reply = FHandler(request);
        if (reply.Silent)
            return;
        QByteArray out = "HTTP/1.1 " + reply.Status + "\r\nContent-Type: " + reply.ContentType + "\r\n";
        for (const auto &[name, value] : reply.Headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\nConnection: close\r\n\r\n"
            + reply.Body;
        if (reply.DelayMs <= 0) {
            s->write(out);
            s->disconnectFromHost();
            return;
        }
        QTimer::singleShot(reply.DelayMs, s, [s, out] {
            s->write(out);
            s->disconnectFromHost();
        });
    }

    THandler FHandler;
    QTcpServer *FServer;
};
