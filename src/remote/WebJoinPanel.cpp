#include "WebJoinPanel.h"

#include <QBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkInterface>
#include <QPixmap>
#include <qrencode.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int QuietModules = 2;
constexpr int ModulePixels = 4;

} // namespace

QImage qrCodeImage(const QString &text, int scale)
{
    const QByteArray bytes = text.toUtf8();
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int modules = code->width;
    const int side = (modules + 2 * QuietModules) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each module is whether it is dark.
            if (code->data[y * modules + x] & 1) {
                for (int dy = 0; dy < scale; ++dy) {
                    uchar *line = image.scanLine((y + QuietModules) * scale + dy);
                    std::fill_n(line + qsizetype(x + QuietModules) * scale, scale, uchar(0));
                }
            }
        }
    }
    QRcode_free(code);
    return image;
}

QStringList WebJoinPanel::pageAddresses(const QHostAddress &listening, quint16 port)
{
    const auto address
        = [port](const QHostAddress &host) { return u"http://%1:%2/"_s.arg(host.toString()).arg(port); };
    if (listening != QHostAddress::Any && listening != QHostAddress::AnyIPv4)
        return { address(listening) };
    QStringList addresses;
    for (const QNetworkInterface &network : QNetworkInterface::allInterfaces()) {
        const auto flags = network.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : network.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(address(entry.ip()));
        }
    }
    if (addresses.isEmpty())
        addresses.append(address(QHostAddress::LocalHost));
    return addresses;
}

WebJoinPanel::WebJoinPanel(QWidget *parent)
    : QWidget(parent), m_qr(new QLabel(this)), m_addresses(new QLabel(this)), m_code(new QLabel(this))
{
    setObjectName(u"webJoinPanel"_s);
    m_qr->setObjectName(u"webQrCode"_s);
    m_addresses->setObjectName(u"webAddresses"_s);
    m_code->setObjectName(u"webJoinCode"_s);
    m_addresses->setTextFormat(Qt::RichText);
    m_addresses->setOpenExternalLinks(true);
    m_addresses->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Tab reaches the links; a frame shows which line has them in hand.
    m_addresses->setStyleSheet(u"QLabel:focus { border: 2px solid palette(highlight); }"_s);
    m_addresses->setWordWrap(true);
    m_code->setTextFormat(Qt::PlainText);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont codeFont = m_code->font();
    codeFont.setPixelSize(20);
    codeFont.setBold(true);
    m_code->setFont(codeFont);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_addresses);
    texts->addWidget(m_code);
    texts->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 4);
    layout->addWidget(m_qr, 0, Qt::AlignTop);
    layout->addSpacing(8);
    layout->addLayout(texts, 1);
}

void WebJoinPanel::showListening(const QStringList &addresses, const QString &joinCode)
{
    QStringList links;
    for (const QString &address : addresses)
        links.append(u"<a href=\"%1\">%1</a>"_s.arg(address.toHtmlEscaped()));
    m_addresses->setText(u"Учащиеся без программы учащегося открывают в браузере: "_s + links.join(u", "_s));
    m_addresses->setAccessibleName(u"Адрес для браузеров: "_s + addresses.join(u", "_s));
    m_code->setText(u"Код подключения: "_s + joinCode);
    m_code->setAccessibleName(m_code->text());
    const QImage qr = qrCodeImage(addresses.value(0), ModulePixels);
    m_qr->setPixmap(QPixmap::fromImage(qr));
    m_qr->setAccessibleName(u"QR-код адреса "_s + addresses.value(0));
    m_qr->setVisible(!qr.isNull());
    m_code->setVisible(true);
}

void WebJoinPanel::showFailure(quint16 port, const QString &reason)
{
    m_addresses->setText(
        u"Порт %1 для браузеров открыть не удалось (%2). Программа учащегося подключается как "
        u"обычно; для браузеров выберите другой порт."_s.arg(port)
            .arg(reason.toHtmlEscaped()));
    m_addresses->setAccessibleName(m_addresses->text());
    m_qr->setVisible(false);
    m_code->setVisible(false);
}
