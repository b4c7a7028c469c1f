/*
 * Answers map searches from lists given per search with SetList, building each result page from
 * the search.html fixture and serving that page's scripts and styles from the same folder.
 * THttpResponder hands every request to Answer, which logs the Host header and then routes by
 * decoded path: fixture assets, searches, the /sorry/index page, and 404 for anything else. A
 * search whose list has Sorry set is redirected to /sorry/index until a POST there names it in
 * continue. From then on it stays solved for this object's lifetime.
 */
#pragma once
// A stand-in for Google Maps on 127.0.0.1 (plain HTTP, or HTTPS with the test
// certificate): /maps/search/<q> and /maps/search/<q>/@lat,lng,zoomz answer with a
// result list of the current markup that grows as it is scrolled (tests/data/maps-page),
// ending with the end-of-list block or simply stalling; a search marked for it is
// sent to a /sorry/ page first, whose form sends the browser back once "solved".
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include "HttpResponder.h"
#include "TestPaths.h"

struct TStandInList
{
    // How many place cards the page lists; 0, as for a search never given to SetList, gives an
    // empty list.
    int Cards = 0;
    bool Ends = true;   // false: the list stops growing without the end block
    bool Sorry = false; // the first visit lands on the /sorry/ page
};

class TMapsStandIn : public QObject
{
public:
    // With tls the server is a QSslServer holding the self-signed certificate and key from the
    // test data. If either file fails to open, the default configuration goes out without both of
    // them.
    explicit TMapsStandIn(bool tls = false)
    {
        QTcpServer *server = nullptr;
        if (tls) {
            auto *sslServer = new QSslServer;
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            QFile cert(TestPaths::data(QStringLiteral("sites/selfsigned-cert.pem")));
            QFile key(TestPaths::data(QStringLiteral("sites/selfsigned-key.pem")));
            if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                config.setLocalCertificate(QSslCertificate(cert.readAll()));
                config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
            }
            sslServer->setSslConfiguration(config);
            server = sslServer;
        }
        FServer
            = std::make_unique<THttpResponder>([this](const THttpRequest &request) { return Answer(request); }, server);
        // Port 0 takes any free port on 127.0.0.1. A failure is not reported here, only through
        // IsListening.
        FServer->Listen();
    }

    bool IsListening() const { return FServer->IsListening(); }
    quint16 Port() const { return FServer->Port(); }
    QString Base() const { return QStringLiteral("http://127.0.0.1:%1/maps/search/").arg(Port()); }

    // A later call for the same search replaces its list.
    void SetList(const QString &search, const TStandInList &list) { FLists.insert(search, list); }
    // The place names of a search's list, in page order.
    static QString PlaceName(const QString &search, int i)
    {
        // i counts from 0 and the printed number from 1, padded to two digits:
        // PlaceName("dentist", 0) is "dentist place 01", and from i = 99 on the number has three
        // digits.
        return search + QStringLiteral(" place ") + QString::number(i + 1).rightJustified(2, u'0');
    }
    // Decoded paths asked for under /maps/search/, and the Host headers seen.
    QStringList Searches() const { return FSearches; }
    QStringList Hosts() const { return FHosts; }
    int SorryPagesShown() const { return FSorryShown; }

private:
    static QByteArray Fixture(const QString &name)
    {
        QFile f(TestPaths::data(QStringLiteral("maps-page/") + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray HtmlEscaped(const QString &text) { return text.toHtmlEscaped().toUtf8(); }

    QByteArray ListPage(const QString &search, const TStandInList &list) const
    {
        QJsonArray places;
        // The seed, 0 to 899, varies phones and sites between searches. The phone's middle group
        // is seed + 100, always three digits, and the last group 1000 + i keeps each card's number
        // distinct within one list.
        const uint seed = qHash(search) % 900;
        for (int i = 0; i < list.Cards; ++i) {
            const QString n = QString::number(100 + i);
            const QStringList place
                = {PlaceName(search, i), QStringLiteral("Dentist"), n + QStringLiteral(" Linden Ave"),
                   QStringLiteral("(555) %1-%2").arg(seed + 100).arg(1000 + i),
                   QStringLiteral("https://site%1-%2.example/").arg(seed).arg(i)};
            places.append(QJsonArray::fromStringList(place));
        }
        QByteArray page = Fixture(QStringLiteral("search.html"));
        page.replace("@QUERY@", HtmlEscaped(search));
        page.replace("@PLACES@", QJsonDocument(places).toJson(QJsonDocument::Compact));
        page.replace("@ENDS@", list.Ends ? "true" : "false");
        return page;
    }

    static THttpReply Reply(const QByteArray &status, const QByteArray &type, const QByteArray &body,
                            const QByteArray &location = {})
    {
        THttpReply reply;
        reply.Status = status;
        reply.ContentType = type;
        reply.Headers.emplaceBack("Cache-Control", "no-store");
        if (!location.isEmpty())
            reply.Headers.emplaceBack("Location", location);
        reply.Body = body;
        return reply;
    }

    THttpReply Answer(const THttpRequest &request)
    {
        if (const QByteArray host = request.Header("host"); !host.isEmpty())
            FHosts << QString::fromUtf8(host);
        const QUrl url(QString::fromLatin1(request.Target));
        const QString path = url.path(QUrl::FullyDecoded);
        const QString root = QStringLiteral("/maps/search/");

        if (path.startsWith(QStringLiteral("/maps-page/"))) {
            // 11 is the length of "/maps-page/". A name holding another slash is refused, so only
            // files directly in the fixture folder are served; an empty or missing file also gives
            // 404.
            const QString name = path.mid(11);
            const QByteArray file = name.contains(u'/') ? QByteArray() : Fixture(name);
            const QByteArray type = name.endsWith(QLatin1String(".js")) ? "text/javascript; charset=utf-8" : "text/css";
            return file.isEmpty() ? Reply("404 Not Found", "text/plain", "missing") : Reply("200 OK", type, file);
        }
        if (path.startsWith(root)) {
            // This is logged before the Sorry check, so a search that is bounced still appears
            // here, with any /@ part kept.
            FSearches << path.mid(root.size());
            QString search = path.mid(root.size());
            // Cuts off the viewport part: "dentist/@40.7,-74.0,14z" becomes "dentist", the key for
            // both FLists and FSolved.
            search = search.left(search.indexOf(QStringLiteral("/@")) < 0 ? search.size()
                                                                          : search.indexOf(QStringLiteral("/@")));
            const TStandInList list = FLists.value(search);
            if (list.Sorry && !FSolved.contains(search)) {
                // The whole original target is percent-encoded into continue, so its slashes and @
                // survive as one query value.
                const QByteArray back = QUrl::toPercentEncoding(QString::fromLatin1(request.Target));
                return Reply("302 Found", "text/html", QByteArray(), "/sorry/index?continue=" + back);
            }
            return Reply("200 OK", "text/html; charset=utf-8", ListPage(search, list));
        }
        if (path == QStringLiteral("/sorry/index")) {
            if (request.Method == "POST") {
                // "Solved": the browser goes back where it was sent from.
                const QString back = QUrlQuery(QString::fromUtf8(request.Body))
                                         .queryItemValue(QStringLiteral("continue"), QUrl::FullyDecoded);
                // The same cut as on the search route, applied to the continue URL's path, so the
                // solved key matches what that route looks up.
                QString search = QUrl(back).path(QUrl::FullyDecoded).mid(root.size());
                FSolved << search.left(search.indexOf(QStringLiteral("/@")) < 0 ? search.size()
                                                                                : search.indexOf(QStringLiteral("/@")));
                return Reply("302 Found", "text/html", QByteArray(), back.toUtf8());
            }
            // Any method but POST shows the page and counts it. The continue value is escaped into
            // the form so that the later POST sends it back.
            ++FSorryShown;
            QByteArray page = Fixture(QStringLiteral("sorry.html"));
            page.replace("@CONTINUE@",
                         HtmlEscaped(QUrlQuery(url).queryItemValue(QStringLiteral("continue"), QUrl::FullyDecoded)));
            return Reply("429 Too Many Requests", "text/html; charset=utf-8", page);
        }
        return Reply("404 Not Found", "text/plain", "missing");
    }

    QHash<QString, TStandInList> FLists;
    QStringList FSearches, FHosts, FSolved;
    int FSorryShown = 0;
    std::unique_ptr<THttpResponder> FServer; // last: gone first, before what it answers from
};
