#pragma once

#include "FrameReceiver.h"
#include "RemoteProtocol.h"
#include "SocketData.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QList>
#include <QTcpSocket>
#include <QTest>

// The student program's side of a connection, as far as the tests need it: connects to the
// window's port, sends frames and keeps the bodies of the frames that come back.
class StudentSide
{
public:
    explicit StudentSide(quint16 port)
    {
        QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_socket, [this] {
            receiveFrames(m_record, m_socket, [this](QByteArray body) {
                m_bodies.append(body);
                return true;
            });
        });
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected();
    }

    QTcpSocket &socket() { return m_socket; }

    void send(const QByteArray &frame) { m_socket.write(frame); }
    void sendCode(qint32 code) { send(makeFrame(code)); }
    void sendName(const QByteArray &name)
    {
        send(makeFrame(rmStudentName, QByteArray(1, char(name.size())) + name));
    }
    // With a delivery id, as the student program names its deliveries.
    static QByteArray resultsFrame(const TozmTest &results, const QByteArray &deliveryId = {})
    {
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        results.SaveToStream(stream);
        const QByteArray frame = makeFrame(rmResults, stream.data());
        return deliveryId.isEmpty() ? frame : withDeliveryId(frame, deliveryId);
    }
    void sendResults(const TozmTest &results, const QByteArray &deliveryId = {})
    {
        send(resultsFrame(results, deliveryId));
    }
    void leave() { m_socket.disconnectFromHost(); }

    const QList<QByteArray> &bodies() const { return m_bodies; }
    QList<qint32> codes() const
    {
        QList<qint32> result;
        for (const QByteArray &body : m_bodies)
            result.append(frameCode(body));
        return result;
    }
    // Codes other than rmPing, which comes every second whatever else happens.
    QList<qint32> replies() const
    {
        QList<qint32> result = codes();
        result.removeAll(rmPing);
        return result;
    }
    bool waitForReply(qint32 code)
    {
        return QTest::qWaitFor([&] { return replies().contains(code); });
    }
    // Sends a frame the window answers without changing anything (an empty name, which it refuses)
    // and waits for the answer: whatever the window sent this student before has arrived by then.
    // refusedBefore counts the refusals of this student's earlier names.
    bool roundTrip(int refusedBefore = 0)
    {
        sendName({});
        return QTest::qWaitFor([&] { return replies().count(rmRefused) > refusedBefore; });
    }
    // The last body of that code.
    QByteArray last(qint32 code) const
    {
        for (qsizetype i = m_bodies.size() - 1; i >= 0; --i) {
            if (frameCode(m_bodies.at(i)) == code)
                return m_bodies.at(i);
        }
        return {};
    }

private:
    QTcpSocket m_socket;
    TSocketData m_record;
    QList<QByteArray> m_bodies;
};
