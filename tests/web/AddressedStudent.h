/*
 * Speaks just enough of the WebSocket protocol over a plain TCP socket to let a test choose the
 * address it connects from. The constructor binds, connects and sends the upgrade request; read()
 * then runs on incoming data, first completing the handshake and afterwards cutting frames into
 * JSON messages. The sending and waiting methods run the event loop while they wait, which is what
 * lets read() make progress.
 */
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>
#include <QTest>
#include <QtEndian>

// A page's WebSocket from a loopback address of the test's choice, which QWebSocket cannot bind:
// the handshake, masked text frames out and the server's short text frames in, as far as the
// tests need them.
class AddressedStudent
{
public:
    AddressedStudent(const QHostAddress &from, quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] { read(); });
        // Binding comes before connecting, since it sets the source address that the server will
        // see.
        if (!m_socket.bind(from))
            qWarning("cannot bind %s", qPrintable(from.toString()));
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        // The socket is still connecting here; QTcpSocket buffers the request and sends it once
        // the connection is up.
        m_socket.write("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    }

    void send(const QJsonObject &message)
    {
        if (!QTest::qWaitFor([this] { return m_open; }))
            qWarning("the WebSocket did not open");
        const QByteArray payload = QJsonDocument(message).toJson(QJsonDocument::Compact);
        // 0x81 marks a final, unfragmented frame that carries text.
        QByteArray frame("\x81", 1);
        // A length under 126 fits beside the mask bit 0x80. From 126 on, the marker 126 is
        // followed by two bytes, high byte first: 300 becomes 0x01 0x2c. Two bytes hold at most
        // 65535.
        if (payload.size() < 126) {
            frame.append(char(0x80 | payload.size()));
        } else {
            frame.append(char(0x80 | 126));
            frame.append(char(payload.size() >> 8)).append(char(payload.size() & 0xff));
        }
        // The protocol demands masked frames from a client: the four key bytes go ahead of the
        // payload, which is XORed with them in turn.
        const char mask[4] = { 0x11, 0x22, 0x33, 0x44 };
        frame.append(mask, 4);
        for (qsizetype i = 0; i < payload.size(); ++i)
            frame.append(char(payload.at(i) ^ mask[i % 4]));
        m_socket.write(frame);
    }
    void join(const QString &name, const QString &code)
    {
        send({ { QStringLiteral("t"), QStringLiteral("join") }, { QStringLiteral("name"), name },
            { QStringLiteral("code"), code } });
    }

    const QList<QJsonObject> &messages() const { return m_messages; }
    // Counts from the start of the connection, so a caller waiting for one more message passes the
    // old total plus one.
    bool waitForMessages(int count)
    {
        return QTest::qWaitFor([&] { return m_messages.size() >= count; });
    }
    QString lastType() const
    {
        return m_messages.isEmpty() ? QString()
                                    : m_messages.constLast().value(QStringLiteral("t")).toString();
    }

private:
    void read()
    {
        m_input += m_socket.readAll();
        if (!m_open) {
            const qsizetype end = m_input.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // Status 101 accepts the upgrade. Bytes after the blank line stay in the buffer, as a
            // first frame may have come in the same read.
            m_open = m_input.startsWith("HTTP/1.1 101");
            m_input.remove(0, end + 4);
        }
        // The server's frames are unmasked and, for what the tests read, shorter than 64 KiB.
        while (m_input.size() >= 2) {
            qsizetype length = quint8(m_input.at(1)) & 0x7f;
            qsizetype header = 2;
            if (length == 126) {
                if (m_input.size() < 4)
                    return;
                length = qFromBigEndian<quint16>(m_input.constData() + 2);
                header = 4;
            }
            // TCP may deliver part of a frame; it stays in m_input until the next readyRead brings
            // the rest.
            if (m_input.size() < header + length)
                return;
            // Opcode 1 is text. Frames of other kinds are removed below without being kept or
            // answered.
            if ((quint8(m_input.at(0)) & 0x0f) == 1)
                m_messages.append(QJsonDocument::fromJson(m_input.mid(header, length)).object());
            m_input.remove(0, header + length);
        }
    }

    QTcpSocket m_socket;
    QByteArray m_input;
    bool m_open = false;
    QList<QJsonObject> m_messages;
};
