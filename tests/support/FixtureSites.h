#pragma once
// Serves the fixture sites of tests/data/sites/hosts on 127.0.0.1, one folder per host
// name: the Host header picks the folder, the path the file ("/" and "/x/" are their
// index.html, "/x" is x.html). Paths stay percent-encoded, as the files are named. The
// lookup reaches the names through TEmailLookupOptions::HostAddresses. "{{origin}}" in a
// page stands for the site's own "http://name:port", as absolute links write it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QStringList>

#include "HttpResponder.h"
#include "TestPaths.h"

class TFixtureSites : public THttpResponder
{
public:
    TFixtureSites()
        : THttpResponder([this](const THttpRequest &request) { return Serve(request); })
    {
        Listen();
    }

    // Every fixture host's name.
    static QStringList Hosts()
    {
        return QDir(TestPaths::data(QStringLiteral("sites/hosts"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QString Url(const QString &host, const QString &path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://%1:%2%3").arg(host).arg(Port()).arg(path);
    }
    // Each fixture host answered from 127.0.0.1, for the lookup's options.
    static QHash<QString, QHostAddress> Addresses()
    {
        QHash<QString, QHostAddress> out;
        for (const QString &host : Hosts())
            out.insert(host, QHostAddress(QHostAddress::LocalHost));
        return out;
    }
    // "host path" of every request, in order.
    QStringList Requests() const { return FRequests; }

private:
    THttpReply Serve(const THttpRequest &request)
    {
        const QString host = QString::fromUtf8(request.Header("host")).section(u':', 0, 0).toLower();
        QString path = QString::fromUtf8(request.Target).section(u'?', 0, 0);
        FRequests << host + u' ' + path;
        THttpReply reply;
        if (path.contains(QStringLiteral("..")) || host.isEmpty() || host.contains(u'/')) {
            reply.Status = "400 Bad Request";
            return reply;
        }
        const QString folder = TestPaths::data(QStringLiteral("sites/hosts/") + host);
        QStringList files;
        if (path.endsWith(u'/'))
            files << path + QStringLiteral("index.html");
        else
            files << path << path + QStringLiteral(".html");
        for (const QString &name : files) {
            QFile f(folder + name);
            if (QFileInfo(f).isFile() && f.open(QIODevice::ReadOnly)) {
                reply.Body
                    = f.readAll().replace("{{origin}}", QStringLiteral("http://%1:%2").arg(host).arg(Port()).toUtf8());
                return reply;
            }
        }
        reply.Status = "404 Not Found";
        reply.Body = "missing";
        return reply;
    }

    QStringList FRequests;
};
