/*
 * Each request reaches Serve through the callback given to THttpResponder, which logs its raw
 * target and answers from the matching file; Url joins Port with a page name so tests can point
 * clients here.
 */
#pragma once
// Serves the fixture sites of tests/data/sites on 127.0.0.1, one response per
// connection, and remembers the paths asked for.
#include <QFile>
#include <QStringList>

#include "HttpResponder.h"
#include "TestPaths.h"

class TFixtureServer : public THttpResponder
{
public:
    explicit TFixtureServer(quint16 port = 0)
        : THttpResponder([this](const THttpRequest &request) { return Serve(request); })
    {
        Listen(port);
    }
    QString Url(const char *page) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port()).arg(QLatin1String(page));
    }
    QStringList Requests() const { return FRequests; }

private:
    THttpReply Serve(const THttpRequest &request)
    {
        const QByteArray &path = request.Target;
        // Logged before any check, so refused paths appear in Requests too.
        FRequests << QString::fromUtf8(path);
        QFile f(TestPaths::data(QStringLiteral("sites") + QString::fromUtf8(path)));
        // Short-circuit order opens the file only for .html targets without ".."; /a.css or
        // /x/../b.html gets a 404 with body "missing".
        const bool ok = path.endsWith(".html") && !path.contains("..") && f.open(QIODevice::ReadOnly);
        THttpReply reply;
        reply.Status = ok ? "200 OK" : "404 X";
        reply.Body = ok ? f.readAll() : QByteArray("missing");
        return reply;
    }

    QStringList FRequests;
};
