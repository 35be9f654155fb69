#pragma once

#include <QHostAddress>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// What a student in a browser needs to join, as the remote testing window shows it: the addresses
// of this computer on the room's network as links, a QR code of the one chosen and the join code;
// when the join code has had too many wrong guesses, a warning and the command for a new code; or,
// when the port could not be opened, why.
class WebJoinPanel : public QWidget
{
    Q_OBJECT

public:
    // The side of the QR code at least, so that a phone reads it from a projector across the room.
    static constexpr int LeastQrPixels = 200;

    explicit WebJoinPanel(QWidget *parent = nullptr);

    // The addresses a browser in the room opens: every IPv4 address of a running network interface
    // other than loopback when the server listens on all of them, or the one it listens on.
    static QStringList pageAddresses(const QHostAddress &listening, quint16 port);

    void showListening(const QStringList &addresses, const QString &joinCode);
    // The join code is taken no more; the teacher is asked for a new one.
    void showCodeWithdrawn();
    void showFailure(quint16 port, const QString &reason);

    QLabel *addressesLabel() const { return m_addresses; }
    QLabel *codeLabel() const { return m_code; }
    QLabel *qrLabel() const { return m_qr; }

Q_SIGNALS:
    void newCodeRequested();

private:
    void showQrCode(const QString &address);

    QLabel *m_qr;
    QLabel *m_addresses;
    QLabel *m_code;
    QLabel *m_qrChoiceLabel;
    QComboBox *m_qrChoice;
    QLabel *m_warning;
    QPushButton *m_newCode;
};

// The QR code of a text with the quiet zone around it, each module as many pixels square as make
// its side at least `leastSide`; a null image when the text does not fit a code.
QImage qrCodeImage(const QString &text, int leastSide);
