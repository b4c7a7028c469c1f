#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the e-mail lookup's tests: one response per
// connection, routed by path, fixtures from tests/data/sites.
#include <QFile>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <map>

#include "TestPaths.h"

struct TResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QByteArray location;
    bool never = false; // keep the connection open without answering
};

class TSiteServer : public QObject
{
public:
    TSiteServer()
    {
        QObject::connect(&FServer, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *s = FServer.nextPendingConnection()) {
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s]() { OnRead(s); });
            }
        });
        EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost));
    }
    quint16 Port() const { return FServer.serverPort(); }
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path); }
    void Route(const QString &path, const TResponse &r) { FRoutes[path] = r; }
    void Page(const QString &path, const QString &fixture)
    {
        QFile f(TestPaths::data(QStringLiteral("sites/") + fixture));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << fixture.toStdString();
        TResponse r;
        r.body = f.readAll();
        Route(path, r);
    }
    void Redirect(const QString &path, const QString &to, int status = 302)
    {
        TResponse r;
        r.status = status;
        r.location = to.toUtf8();
        Route(path, r);
    }
    QStringList Requests() const { return FLog; }
    QStringList Hosts() const { return FHosts; }

private:
    void OnRead(QTcpSocket *s)
    {
        QByteArray &buf = FBuffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buf.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        const QString path = QString::fromUtf8(first.value(1));
        for (const QByteArray &l : lines)
            if (l.toLower().startsWith("host:"))
                FHosts << QString::fromUtf8(l.mid(5).trimmed());
        FLog << path;
        buf.clear();
        QObject::disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        const auto it = FRoutes.find(path);
        TResponse r;
        if (it == FRoutes.end()) {
            r.status = 404;
            r.body = "not here";
        } else {
            r = it->second;
        }
        if (r.never)
            return;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
        out += "Content-Type: " + r.contentType + "\r\n";
        if (!r.location.isEmpty())
            out += "Location: " + r.location + "\r\n";
        out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n";
        out += r.body;
        s->write(out);
        s->disconnectFromHost();
    }

    QTcpServer FServer;
    std::map<QString, TResponse> FRoutes;
    QHash<QTcpSocket *, QByteArray> FBuffers;
    QStringList FLog, FHosts;
};
