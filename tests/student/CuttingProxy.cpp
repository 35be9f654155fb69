/*
 * Each accepted connection gets its own socket to the target, and the two are tied together by
 * signal handlers that share one Relay. Bytes from the student go straight through, while bytes
 * from the teacher are gathered into frames, so that the armed code can be compared before a frame
 * is passed on. Cutting detaches and aborts both sockets, but the Relay stays listed until the
 * proxy is destroyed.
 */
#include "CuttingProxy.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

constexpr int HeaderSize = 8; // the length, then the code

} // namespace

CuttingProxy::CuttingProxy(quint16 target, QObject *parent)
    : QObject(parent), m_listener(new QTcpServer(this)), m_target(target)
{
    connect(m_listener, &QTcpServer::newConnection, this, &CuttingProxy::accept);
    m_listener->listen(QHostAddress::LocalHost, 0);
}

CuttingProxy::~CuttingProxy()
{
    // The handlers hold raw Relay pointers, so the sockets are detached from them before the
    // relays are deleted.
    cutAll();
    qDeleteAll(m_relays);
}

quint16 CuttingProxy::port() const
{
    return m_listener->serverPort();
}

void CuttingProxy::cutAll()
{
    for (Relay *relay : std::as_const(m_relays))
        cut(*relay);
}

void CuttingProxy::accept()
{
    while (QTcpSocket *student = m_listener->nextPendingConnection()) {
        auto *relay = new Relay;
        relay->student = student;
        relay->teacher = new QTcpSocket(this);
        m_relays.append(relay);
        QTcpSocket *teacher = relay->teacher;
        // What the student sends before the teacher's side is reached waits in its socket.
        connect(student, &QTcpSocket::readyRead, this, [relay] {
            if (relay->teacher && relay->teacher->state() == QAbstractSocket::ConnectedState)
                relay->teacher->write(relay->student->readAll());
        });
        connect(teacher, &QTcpSocket::connected, this, [relay] {
            // Sends on what the student wrote while this side was still connecting.
            if (relay->student)
                relay->teacher->write(relay->student->readAll());
        });
        connect(teacher, &QTcpSocket::readyRead, this, [this, relay] { passTeacherFrames(*relay); });
        connect(student, &QTcpSocket::disconnected, this, [this, relay] { cut(*relay); });
        connect(teacher, &QTcpSocket::disconnected, this, [this, relay] { cut(*relay); });
        // The target is read here, so a later setTarget leaves connections already made where they
        // are.
        teacher->connectToHost(QHostAddress::LocalHost, m_target);
    }
}

void CuttingProxy::passTeacherFrames(Relay &relay)
{
    if (!relay.teacher || !relay.student)
        return;
    relay.fromTeacher += relay.teacher->readAll();
    while (relay.fromTeacher.size() >= HeaderSize) {
        const qint32 length = qFromLittleEndian<qint32>(relay.fromTeacher.constData());
        const qint32 code = qFromLittleEndian<qint32>(relay.fromTeacher.constData() + 4);
        // Eight bytes are enough to decide: the cut comes before the payload has to be whole.
        if (m_cutBefore == code) {
            m_cutBefore.reset();
            ++m_cuts;
            cut(relay);
            return;
        }
        // The length counts the code and payload but not itself: a bare code has length 4 and
        // takes 8 bytes.
        const qsizetype whole = 4 + qsizetype(length);
        if (relay.fromTeacher.size() < whole)
            return;
        relay.student->write(relay.fromTeacher.first(whole));
        relay.fromTeacher.remove(0, whole);
    }
}

void CuttingProxy::cut(Relay &relay)
{
    for (QTcpSocket *socket : { relay.student.data(), relay.teacher.data() }) {
        if (socket) {
            // Detached first, because abort emits disconnected, which would call cut again from
            // inside itself.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
    }
    relay.fromTeacher.clear();
}
