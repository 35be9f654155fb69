#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <optional>

class QTcpServer;
class QTcpSocket;

// A loopback relay between the student's side and the teacher's: every connection it accepts is
// passed on to the target port, byte for byte. It can cut a connection where a network fails at the
// worst moment: just before a chosen frame from the teacher's side would reach the student, which
// then never gets it. The target may change between connections, as when the teacher opens the
// window anew.
class CuttingProxy : public QObject
{
    Q_OBJECT

public:
    explicit CuttingProxy(quint16 target, QObject *parent = nullptr);
    ~CuttingProxy() override;

    quint16 port() const;
    void setTarget(quint16 target) { m_target = target; }
    // The next time a frame with this code comes from the teacher's side, both ends are cut instead.
    void cutBefore(qint32 code) { m_cutBefore = code; }
    bool hasCut() const { return m_cuts > 0; }
    // Cuts every connection at once.
    void cutAll();

private:
    struct Relay
    {
        QPointer<QTcpSocket> student;
        QPointer<QTcpSocket> teacher;
        QByteArray fromTeacher; // bytes of a frame not yet whole
    };

    void accept();
    void passTeacherFrames(Relay &relay);
    void cut(Relay &relay);

    QTcpServer *m_listener;
    QList<Relay *> m_relays;
    quint16 m_target;
    std::optional<qint32> m_cutBefore;
    int m_cuts = 0;
};
