#pragma once

#include <QAbstractHttpServer>

// Serves the student's page, its script and its style from the program's own resources, and
// nothing else: no path of a request ever reaches the file system.
class PageServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    // Where the page opens its WebSocket; no other path is upgraded.
    static const char *const WebSocketPath;

    explicit PageServer(QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;
};
