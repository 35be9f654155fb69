#pragma once

#include <QHostAddress>
#include <QStringList>
#include <QWidget>

class QLabel;

// What a student in a browser needs to join, as the remote testing window shows it: the addresses
// of this computer on the room's network as links, a QR code of the first one and the join code;
// or, when the port could not be opened, why.
class WebJoinPanel : public QWidget
{
    Q_OBJECT

public:
    explicit WebJoinPanel(QWidget *parent = nullptr);

    // The addresses a browser in the room opens: every IPv4 address of a running network interface
    // other than loopback when the server listens on all of them, or the one it listens on.
    static QStringList pageAddresses(const QHostAddress &listening, quint16 port);

    void showListening(const QStringList &addresses, const QString &joinCode);
    void showFailure(quint16 port, const QString &reason);

    QLabel *addressesLabel() const { return m_addresses; }
    QLabel *codeLabel() const { return m_code; }
    QLabel *qrLabel() const { return m_qr; }

private:
    QLabel *m_qr;
    QLabel *m_addresses;
    QLabel *m_code;
};

// The QR code of a text, each module `scale` pixels square, with the quiet zone around it; a null
// image when the text does not fit a code.
QImage qrCodeImage(const QString &text, int scale);
