#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;
class TozmTest;

// A small teacher's side for the student program's tests, on loopback. It frames what arrives on
// its own (a 32-bit little-endian length counting code and payload, a 32-bit code, the payload),
// keeps every frame of every connection, and answers as the teacher's computer does: a name with
// the test (or rmRefused), results with rmResultsTaken once they read as a test.
class TeacherStub : public QObject
{
    Q_OBJECT

public:
    struct Frame
    {
        qint32 code = 0;
        QByteArray payload;
        QByteArray bytes; // the whole frame as it came
    };

    struct Peer
    {
        QPointer<QTcpSocket> socket;
        QByteArray pending;
        QList<Frame> frames;
    };

    explicit TeacherStub(QObject *parent = nullptr);
    ~TeacherStub() override;

    quint16 port() const;
    // The test handed to every student whose name is accepted.
    void setTest(const QByteArray &streamForm) { m_test = streamForm; }
    void setRefuseNames(bool refuse) { m_refuseNames = refuse; }
    void setTakeResults(bool take) { m_takeResults = take; }

    int peerCount() const { return int(m_peers.size()); }
    const Peer &peer(int index) const { return *m_peers.at(index); }
    // The codes a connection has sent, in order; none while it has not come.
    QList<qint32> codes(int index) const;
    int count(int index, qint32 code) const;
    // The stream forms of the results that read as a test and were answered, in arrival order.
    const QList<QByteArray> &takenResults() const { return m_results; }

    void send(int index, const QByteArray &frame);
    void sendToAll(const QByteArray &frame);
    // Cuts every connection at once, as a failing network does.
    void dropAll();

    static QByteArray frame(qint32 code, const QByteArray &payload = {});
    static QByteArray startFrame(quint32 limit);
    static QByteArray streamOf(const TozmTest &test);

private:
    void accept();
    void receive(Peer &peer);
    void answer(int index, const Frame &frame);

    QTcpServer *m_listener;
    std::vector<std::unique_ptr<Peer>> m_peers;
    QByteArray m_test;
    QList<QByteArray> m_results;
    bool m_refuseNames = false;
    bool m_takeResults = true;
};
