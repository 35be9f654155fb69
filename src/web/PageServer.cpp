#include "PageServer.h"

#include "GatedSocket.h"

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

// More than the status line and the headers of any answer take.
constexpr qint64 HeaderBytes = 1024;

QByteArray resourceBytes(const char *resource)
{
    QFile file(QString::fromLatin1(resource));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

PageServer::PageServer(QObject *parent) : QAbstractHttpServer(parent) { }

bool PageServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto *gated = qobject_cast<GatedSocket *>(socket);
    if (!gated) {
        socket->abort();
        return true;
    }
    // A page opens its WebSocket on a connection of its own, which the gate hands to the WebSocket
    // server; one asked for later on a connection of plain requests is not found.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return false;
    gated->requestReceived();
    const QString path = request.url().path();
    const QHttpServerRequest::Method method = request.method();
    if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
        answer(request, *gated, QHttpServerResponder::StatusCode::MethodNotAllowed, {}, "text/plain");
        return true;
    }
    for (const Page &page : Pages) {
        if (path == QLatin1String(page.path)) {
            answer(request, *gated, QHttpServerResponder::StatusCode::Ok, resourceBytes(page.resource),
                page.type);
            return true;
        }
    }
    return false;
}

void PageServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (auto *gated = qobject_cast<GatedSocket *>(socket))
        answer(request, *gated, QHttpServerResponder::StatusCode::NotFound, {}, "text/plain");
}

void PageServer::answer(const QHttpServerRequest &request, GatedSocket &socket,
    QHttpServerResponder::StatusCode status, const QByteArray &body, const QByteArray &type)
{
    // A HEAD request is told what a GET would bring, without it.
    const bool withBody = request.method() != QHttpServerRequest::Method::Head;
    if (!socket.makeRoom(HeaderBytes + (withBody ? body.size() : 0)))
        return;
    QHttpServerResponder responder = makeResponder(request, &socket);
    responder.writeStatusLine(status);
    responder.writeHeaders({
        { "Content-Type", type },
        { "Content-Length", QByteArray::number(body.size()) },
        { "Content-Security-Policy", SecurityPolicy },
        { "Cache-Control", "no-store" },
        { "X-Content-Type-Options", "nosniff" },
        { "X-Frame-Options", "DENY" },
        { "Referrer-Policy", "no-referrer" },
    });
    if (status == QHttpServerResponder::StatusCode::MethodNotAllowed)
        responder.writeHeader("Allow", "GET, HEAD");
    responder.writeBody(withBody ? body : QByteArray());
}
