/*
 * Plays the teacher's end of the conversation on a free loopback port. Bytes from each connection
 * collect in its Peer until a frame is whole; the frame is then recorded and answered at once,
 * according to the switches the test has set. Peers are appended and stay in the list after their
 * connection drops, so an index means order of arrival: after one reconnection the student is peer
 * 1.
 */
#include "TeacherStub.h"

#include "UGenOzmel.h"

#include <QBuffer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

constexpr qint32 NameCode = 10;
constexpr qint32 TestCode = 24;
constexpr qint32 ResultsCode = 27;
constexpr qint32 ResultsTakenCode = 28;
constexpr qint32 RefusedCode = 30;

} // namespace

TeacherStub::TeacherStub(QObject *parent) : QObject(parent), m_listener(new QTcpServer(this))
{
    m_listener->listen(QHostAddress::LocalHost, 0);
    connect(m_listener, &QTcpServer::newConnection, this, &TeacherStub::accept);
}

TeacherStub::~TeacherStub()
{
    for (const auto &peer : m_peers) {
        if (peer->socket)
            peer->socket->abort();
    }
}

quint16 TeacherStub::port() const
{
    return m_listener->serverPort();
}

QList<qint32> TeacherStub::codes(int index) const
{
    QList<qint32> result;
    // A connection that has not come yet gives an empty list, so tests can poll for its codes
    // before it arrives.
    if (index >= peerCount())
        return result;
    for (const Frame &frame : peer(index).frames)
        result.append(frame.code);
    return result;
}

int TeacherStub::count(int index, qint32 code) const
{
    return int(codes(index).count(code));
}

void TeacherStub::send(int index, const QByteArray &frame)
{
    if (QTcpSocket *socket = m_peers.at(index)->socket)
        socket->write(frame);
}

void TeacherStub::sendToAll(const QByteArray &frame)
{
    for (int i = 0; i < peerCount(); ++i)
        send(i, frame);
}

void TeacherStub::dropAll()
{
    for (const auto &peer : m_peers) {
        if (peer->socket)
            peer->socket->abort();
    }
}

QByteArray TeacherStub::frame(qint32 code, const QByteArray &payload)
{
    // The length counts the code as well: without payload it is 4, and the frame takes 8 bytes.
    QByteArray bytes(8, '\0');
    qToLittleEndian(qint32(4 + payload.size()), bytes.data());
    qToLittleEndian(code, bytes.data() + 4);
    return bytes + payload;
}

QByteArray TeacherStub::startFrame(quint32 limit)
{
    // The limit travels as 32 bits, least significant byte first: 5400 seconds become 18 15 00 00.
    QByteArray payload(4, '\0');
    qToLittleEndian(limit, payload.data());
    return frame(26, payload);
}

QByteArray TeacherStub::streamOf(const TozmTest &test)
{
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::WriteOnly);
    test.SaveToStream(stream);
    return bytes;
}

void TeacherStub::accept()
{
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        socket->setParent(this);
        auto peer = std::make_unique<Peer>();
        peer->socket = socket;
        // The Peer lives on the heap, so this pointer stays good when the vector grows and moves
        // its elements.
        Peer *raw = peer.get();
        m_peers.push_back(std::move(peer));
        connect(socket, &QTcpSocket::readyRead, this, [this, raw] { receive(*raw); });
    }
}

void TeacherStub::receive(Peer &peer)
{
    peer.pending += peer.socket->readAll();
    // One read may bring several frames or a part of one, so whole frames are taken off the front
    // until the rest is too short.
    for (;;) {
        if (peer.pending.size() < 4)
            return;
        const qint32 length = qFromLittleEndian<qint32>(peer.pending.constData());
        if (length < 4 || peer.pending.size() < 4 + length)
            return;
        Frame frame;
        frame.bytes = peer.pending.left(4 + length);
        frame.code = qFromLittleEndian<qint32>(peer.pending.constData() + 4);
        // A length of 16 means 20 bytes in all: 4 of length, 4 of code and 12 of payload.
        frame.payload = peer.pending.mid(8, length - 4);
        peer.pending.remove(0, 4 + length);
        peer.frames.append(frame);
        // The handler knows the Peer but answers go by index, so the index is found by address.
        for (int i = 0; i < peerCount(); ++i) {
            if (m_peers.at(i).get() == &peer)
                answer(i, frame);
        }
    }
}

void TeacherStub::answer(int index, const Frame &frame)
{
    if (frame.code == NameCode) {
        // The payload opens with the name's length byte; a zero there is refused like a missing
        // name.
        const bool named = !frame.payload.isEmpty() && quint8(frame.payload.at(0)) > 0;
        send(index,
            m_refuseNames || !named ? TeacherStub::frame(RefusedCode) : TeacherStub::frame(TestCode, m_test));
    } else if (frame.code == ResultsCode && m_takeResults) {
        QBuffer stream;
        stream.setData(frame.payload);
        stream.open(QIODevice::ReadOnly);
        TozmTest results;
        // Results that do not read as a test are neither stored nor acknowledged, so the student
        // goes on waiting for an answer.
        if (results.LoadFromStream(stream) == rcOk) {
            m_results.append(frame.payload);
            send(index, TeacherStub::frame(ResultsTakenCode));
        }
    }
}
