/*
 * Serves canned responses by exact request target. Route, Page and Redirect fill FRoutes, and the
 * owned THttpResponder calls Answer for each request, which logs the target and every Host header
 * before looking up the route. The TResponse found is turned into a THttpReply, with never mapped
 * to Silent.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the e-mail lookup's tests: one response per
// connection, routed by path, fixtures from tests/data/sites.
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <map>

#include "HttpResponder.h"
#include "TestPaths.h"

struct TResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QByteArray location;
    QByteArray encoding; // Content-Encoding: the body is sent as it is, already encoded
    bool never = false;  // keep the connection open without answering
};

class TSiteServer
{
public:
    TSiteServer() { EXPECT_TRUE(FServer.Listen()); }
    quint16 Port() const { return FServer.Port(); }
    QString Url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path); }
    void Route(const QString &path, const TResponse &r) { FRoutes[path] = r; }
    void Page(const QString &path, const QString &fixture)
    {
        QFile f(TestPaths::data(QStringLiteral("sites/") + fixture));
        // A fixture that cannot be opened fails the check but is still routed, with an empty body.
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
    THttpReply Answer(const THttpRequest &request)
    {
        // The target is matched raw, still encoded and with its query, so "/a?x=1" needs a route
        // of its own; anything without a route gets 404 "not here".
        const QString path = QString::fromUtf8(request.Target);
        for (const auto &[name, value] : request.Headers)
            if (name == "host")
                FHosts << QString::fromUtf8(value);
        FLog << path;
        const auto it = FRoutes.find(path);
        TResponse r;
        if (it == FRoutes.end()) {
            r.status = 404;
            r.body = "not here";
        } else {
            r = it->second;
        }
        THttpReply reply;
        reply.Silent = r.never;
        // The reason phrase is always X, so 301 goes out as "301 X".
        reply.Status = QByteArray::number(r.status) + " X";
        reply.ContentType = r.contentType;
        if (!r.location.isEmpty())
            reply.Headers.emplaceBack("Location", r.location);
        if (!r.encoding.isEmpty())
            reply.Headers.emplaceBack("Content-Encoding", r.encoding);
        reply.Body = r.body;
        return reply;
    }

    std::map<QString, TResponse> FRoutes;
    QStringList FLog, FHosts;
    // Declared last, so FRoutes and the logs exist before the handler can run and outlive the
    // server.
    THttpResponder FServer {[this](const THttpRequest &request) { return Answer(request); }};
};
