#pragma once

#include <QAbstractHttpServer>
#include <QHttpServerResponder>

class GatedSocket;

// Serves the student's page, its script and its style from the program's own resources, and
// nothing else: no path of a request ever reaches the file system. It serves only the connections
// of a ConnectionGate, which bounds what each of them leaves unread.
class PageServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    explicit PageServer(QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void answer(const QHttpServerRequest &request, GatedSocket &socket,
        QHttpServerResponder::StatusCode status, const QByteArray &body, const QByteArray &type);
};
