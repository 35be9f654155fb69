#pragma once

#include <QByteArray>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The first window: the teacher's computer and the student's name. The name takes only what code
// page 1251 can hold, at most MaxNameCharacters, so it always fits the message that carries it.
class JoinPage : public QWidget
{
    Q_OBJECT

public:
    explicit JoinPage(QWidget *parent = nullptr);

    void setServer(const QString &server, quint16 port);
    void setName(const QString &name);
    // A note in red above the button: why the student is back here. Empty hides it.
    void setMessage(const QString &message);

    QString server() const;
    quint16 port() const;
    // The name as it goes out; empty while none is typed.
    QByteArray name() const;

    QLineEdit *serverEdit() const { return m_server; }
    QSpinBox *portEdit() const { return m_port; }
    QLineEdit *nameEdit() const { return m_name; }
    QPushButton *joinButton() const { return m_join; }
    QLabel *messageLabel() const { return m_message; }

Q_SIGNALS:
    void joinRequested();

private:
    void updateJoinButton();

    QLineEdit *m_server;
    QSpinBox *m_port;
    QLineEdit *m_name;
    QLabel *m_message;
    QPushButton *m_join;
};
