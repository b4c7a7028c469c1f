#pragma once
// Serves the fixture sites of tests/data/sites on 127.0.0.1, one response per
// connection, and remembers the paths asked for.
#include <QFile>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include "TestPaths.h"

class TFixtureServer : public QTcpServer
{
public:
    explicit TFixtureServer(quint16 port = 0)
    {
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s]() {
                    const QByteArray req = s->peek(8192);
                    if (!req.contains("\r\n\r\n"))
                        return;
                    s->readAll();
                    const QByteArray path = req.split(' ').value(1);
                    FRequests << QString::fromUtf8(path);
                    QFile f(TestPaths::data(QStringLiteral("sites") + QString::fromUtf8(path)));
                    const bool ok = path.endsWith(".html") && !path.contains("..") && f.open(QIODevice::ReadOnly);
                    const QByteArray body = ok ? f.readAll() : QByteArray("missing");
                    s->write((ok ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 X\r\n") + QByteArray("Content-Type: text/html\r\nContent-Length: ")
                             + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, port);
    }
    QString Url(const char *page) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(QLatin1String(page)); }
    QStringList Requests() const { return FRequests; }

private:
    QStringList FRequests;
};
