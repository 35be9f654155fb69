#include "PageServer.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace {

struct Page
{
    const char *path;
    const char *resource;
    const char *type;
};

constexpr Page Pages[] = {
    { "/", ":/web/index.html", "text/html; charset=utf-8" },
    { "/page.js", ":/web/page.js", "text/javascript; charset=utf-8" },
    { "/page.css", ":/web/page.css", "text/css; charset=utf-8" },
};

// The page runs only its own script and style, shows pictures that come inside the test, talks
// only to this server and may not be framed; nothing of it is kept in a cache.
constexpr char SecurityPolicy[] = "default-src 'none'; script-src 'self'; style-src 'self'; img-src data:; "
                                  "connect-src 'self'; base-uri 'none'; form-action 'none'; "
                                  "frame-ancestors 'none'";

QByteArray resourceBytes(const char *resource)
{
    QFile file(QString::fromLatin1(resource));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void respond(QHttpServerResponder &responder, const QByteArray &body, const QByteArray &type,
    QHttpServerResponder::StatusCode status)
{
    responder.write(body,
        {
            { "Content-Type", type },
            { "Content-Security-Policy", SecurityPolicy },
            { "Cache-Control", "no-store" },
            { "X-Content-Type-Options", "nosniff" },
            { "X-Frame-Options", "DENY" },
            { "Referrer-Policy", "no-referrer" },
        },
        status);
}

} // namespace

const char *const PageServer::WebSocketPath = "/ws";

PageServer::PageServer(QObject *parent) : QAbstractHttpServer(parent) { }

bool PageServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const QString path = request.url().path();
    // The WebSocket of the page: answered by taking the request without a word, which lets the
    // HTTP server hand the connection over to the WebSocket handshake.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return path == QLatin1String(WebSocketPath);
    QHttpServerResponder responder = makeResponder(request, socket);
    if (request.method() != QHttpServerRequest::Method::Get) {
        respond(responder, {}, "text/plain", QHttpServerResponder::StatusCode::MethodNotAllowed);
        return true;
    }
    for (const Page &page : Pages) {
        if (path == QLatin1String(page.path)) {
            respond(responder, resourceBytes(page.resource), page.type, QHttpServerResponder::StatusCode::Ok);
            return true;
        }
    }
    return false;
}

void PageServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    respond(responder, {}, "text/plain", QHttpServerResponder::StatusCode::NotFound);
}
