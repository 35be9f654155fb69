#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTest>
#include <QUrl>
#include <QWebSocket>

// A page's side of the web server's conversation, as far as the tests and the benchmark need it:
// connects to the server's WebSocket, sends JSON messages and keeps every message that comes back.
class WebStudent
{
public:
    explicit WebStudent(quint16 port)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
            m_messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
            m_raw.append(text);
        });
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    }

    QWebSocket &socket() { return m_socket; }
    bool waitForConnected()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; });
    }
    bool waitForClosed()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::UnconnectedState; });
    }

    // Waits for the connection first: a WebSocket drops what is sent before it is open.
    void send(const QJsonObject &message)
    {
        if (!waitForConnected())
            qWarning("not connected");
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void join(const QString &name, const QString &code)
    {
        send({ { QStringLiteral("t"), QStringLiteral("join") }, { QStringLiteral("name"), name },
            { QStringLiteral("code"), code } });
    }
    void resume(const QString &token)
    {
        send({ { QStringLiteral("t"), QStringLiteral("resume") }, { QStringLiteral("token"), token } });
    }
    // `leftWhenGiven`: the page's stamp of the milliseconds left when it was given; none when negative.
    void answer(int position, int variant, qint64 sequence, qint64 leftWhenGiven = -1)
    {
        QJsonObject message { { QStringLiteral("t"), QStringLiteral("answer") },
            { QStringLiteral("q"), position }, { QStringLiteral("a"), variant },
            { QStringLiteral("n"), sequence } };
        if (leftWhenGiven >= 0)
            message.insert(QStringLiteral("left"), leftWhenGiven);
        send(message);
    }
    void finish() { send({ { QStringLiteral("t"), QStringLiteral("finish") } }); }

    const QList<QJsonObject> &messages() const { return m_messages; }
    const QList<QString> &raw() const { return m_raw; }
    int count(const QString &type) const
    {
        return int(std::count_if(m_messages.cbegin(), m_messages.cend(), [&](const QJsonObject &message) {
            return message.value(QStringLiteral("t")).toString() == type;
        }));
    }
    // The last message of that type; empty when none came.
    QJsonObject last(const QString &type) const
    {
        for (qsizetype i = m_messages.size() - 1; i >= 0; --i) {
            if (m_messages.at(i).value(QStringLiteral("t")).toString() == type)
                return m_messages.at(i);
        }
        return {};
    }
    bool waitFor(const QString &type, int count = 1)
    {
        return QTest::qWaitFor([&] { return this->count(type) >= count; });
    }
    QString lastPhase() const
    {
        return last(QStringLiteral("state")).value(QStringLiteral("phase")).toString();
    }

private:
    QWebSocket m_socket;
    QList<QJsonObject> m_messages;
    QList<QString> m_raw;
};
