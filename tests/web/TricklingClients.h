#pragma once

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <vector>

// A loopback address other than 127.0.0.1 (host 0 is 127.0.0.2): all of 127.0.0.0/8 is this
// computer, so a test can come from as many addresses as it likes.
inline QHostAddress otherLoopback(int host)
{
    return QHostAddress(QHostAddress(QHostAddress::LocalHost).toIPv4Address() + 1 + quint32(host));
}

// Connections to the web server from many loopback addresses that each send the start of a
// request, then one more byte every fifth of a second and never its end; one the server closes is
// opened again.
class TricklingClients
{
public:
    TricklingClients(quint16 port, int count, int addresses) : m_port(port), m_addresses(addresses)
    {
        for (int client = 0; client < count; ++client)
            m_clients.push_back(open(client));
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { trickle(); });
        m_timer.start(200);
    }

    int connected() const
    {
        return int(std::count_if(m_clients.cbegin(), m_clients.cend(),
            [](const auto &client) { return client->state() == QAbstractSocket::ConnectedState; }));
    }
    const std::vector<std::unique_ptr<QTcpSocket>> &clients() const { return m_clients; }

private:
    std::unique_ptr<QTcpSocket> open(int client) const
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(otherLoopback(client % m_addresses));
        socket->connectToHost(QHostAddress::LocalHost, m_port);
        socket->write("GET / HTTP/1.1\r\nHost: x\r\n");
        return socket;
    }
    void trickle()
    {
        for (int client = 0; client < int(m_clients.size()); ++client) {
            if (m_clients.at(client)->state() == QAbstractSocket::UnconnectedState)
                m_clients[client] = open(client);
            else
                m_clients.at(client)->write("X");
        }
    }

    quint16 m_port;
    int m_addresses;
    QTimer m_timer;
    std::vector<std::unique_ptr<QTcpSocket>> m_clients;
};
