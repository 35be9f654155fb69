/*
 * Shows how a browser joins the test: links to the server, a QR code of one of them and the join
 * code, or a warning or the reason of a failure. pageAddresses makes the list of links,
 * showListening fills the panel from it, and a choice in the combo box redraws only the QR code.
 * The three show methods turn the same widgets on and off, so each must undo what the others may
 * have left. The panel makes no code itself: its button only sends newCodeRequested, and a new
 * code comes in through showListening.
 */
#include "WebJoinPanel.h"

#include "ScreenReaderAlerts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QNetworkInterface>
#include <QPixmap>
#include <QPushButton>
#include <qrencode.h>

using namespace Qt::StringLiterals;

namespace {

// Light modules on each side of the code: counted twice in the image's side and once in the offset
// of each dark module.
constexpr int QuietModules = 2;

} // namespace

QImage qrCodeImage(const QString &text, int leastSide)
{
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest code that holds the text. It returns null when
    // it cannot encode it, and the caller then gets a null image.
    QRcode *code = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int modules = code->width;
    const int sideModules = modules + 2 * QuietModules;
    // The division rounds up, so the side is never below leastSide. For 25 modules and 200 pixels,
    // sideModules is 29, the scale (200 + 28) / 29 = 7 and the side 203. qMax keeps at least one
    // pixel for each module when leastSide is zero.
    const int scale = qMax(1, (leastSide + sideModules - 1) / sideModules);
    const int side = sideModules * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    // White covers the quiet zone and the light modules at once, so the loops draw only the dark
    // ones.
    image.fill(Qt::white);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The lowest bit of each module is whether it is dark.
            if (code->data[y * modules + x] & 1) {
                for (int dy = 0; dy < scale; ++dy) {
                    // Each line is asked for by number because QImage may pad its lines beyond the
                    // width. At scale 7 the first module starts at pixel 14 both ways.
                    uchar *line = image.scanLine((y + QuietModules) * scale + dy);
                    std::fill_n(line + qsizetype(x + QuietModules) * scale, scale, uchar(0));
                }
            }
        }
    }
    // The code belongs to the caller and is freed by the library's own function, once its data has
    // been read.
    QRcode_free(code);
    return image;
}

QStringList WebJoinPanel::pageAddresses(const QHostAddress &listening, quint16 port)
{
    const auto address
        = [port](const QHostAddress &host) { return u"http://%1:%2/"_s.arg(host.toString()).arg(port); };
    // A server bound to one address answers only there, so the network interfaces are not looked
    // through.
    if (listening != QHostAddress::Any && listening != QHostAddress::AnyIPv4)
        return { address(listening) };
    QStringList addresses;
    for (const QNetworkInterface &network : QNetworkInterface::allInterfaces()) {
        const auto flags = network.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : network.addressEntries()) {
            // IPv6 addresses are left out; in a link their text would also need square brackets.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(address(entry.ip()));
        }
    }
    // Without a network the page still opens on this computer, and the list is never empty for
    // showListening.
    if (addresses.isEmpty())
        addresses.append(address(QHostAddress::LocalHost));
    return addresses;
}

WebJoinPanel::WebJoinPanel(QWidget *parent)
    : QWidget(parent),
      m_qr(new QLabel(this)),
      m_addresses(new QLabel(this)),
      m_code(new QLabel(this)),
      m_qrChoiceLabel(new QLabel(u"&QR-код адреса:"_s, this)),
      m_qrChoice(new QComboBox(this)),
      m_warning(new QLabel(this)),
      m_newCode(new QPushButton(u"&Новый код подключения"_s, this))
{
    setObjectName(u"webJoinPanel"_s);
    m_qr->setObjectName(u"webQrCode"_s);
    m_addresses->setObjectName(u"webAddresses"_s);
    m_code->setObjectName(u"webJoinCode"_s);
    m_qrChoice->setObjectName(u"webQrAddress"_s);
    m_warning->setObjectName(u"webCodeWarning"_s);
    m_newCode->setObjectName(u"webNewCode"_s);
    // This label holds markup, so any text put into it from outside has to be escaped first.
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
    // The buddy takes the focus when the label's shortcut is pressed.
    m_qrChoiceLabel->setBuddy(m_qrChoice);
    m_warning->setTextFormat(Qt::PlainText);
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(u"color: #b00000;"_s);
    // The warning and its button stay hidden until showCodeWithdrawn.
    m_warning->hide();
    m_newCode->hide();
    connect(m_qrChoice, &QComboBox::currentTextChanged, this, &WebJoinPanel::showQrCode);
    connect(m_newCode, &QPushButton::clicked, this, &WebJoinPanel::newCodeRequested);

    auto *choice = new QHBoxLayout;
    choice->setContentsMargins(0, 0, 0, 0);
    choice->addWidget(m_qrChoiceLabel);
    choice->addWidget(m_qrChoice);
    choice->addStretch(1);
    auto *warning = new QHBoxLayout;
    warning->setContentsMargins(0, 0, 0, 0);
    warning->addWidget(m_warning, 1);
    warning->addWidget(m_newCode, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->addWidget(m_addresses);
    texts->addLayout(choice);
    texts->addWidget(m_code);
    texts->addLayout(warning);
    texts->addStretch(1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 4);
    layout->addWidget(m_qr, 0, Qt::AlignTop);
    layout->addSpacing(8);
    layout->addLayout(texts, 1);
}

void WebJoinPanel::showListening(const QStringList &addresses, const QString &joinCode)
{
    // Each address on a line of its own, so that a wrapped line never runs into one.
    QStringList links;
    // Both %1 marks, the target and the visible text, are filled by the one argument.
    for (const QString &address : addresses)
        links.append(u"<a href=\"%1\">%1</a>"_s.arg(address.toHtmlEscaped()));
    m_addresses->setText(
        u"Учащиеся без программы учащегося открывают в браузере:<br>"_s + links.join(u"<br>"_s));
    // A screen reader gets the addresses as plain text, without the tags.
    m_addresses->setAccessibleName(u"Адрес для браузеров: "_s + addresses.join(u", "_s));
    m_code->setText(u"Код подключения: "_s + joinCode);
    m_code->setAccessibleName(m_code->text());
    m_code->setVisible(true);
    m_warning->hide();
    m_newCode->hide();
    {
        // Clearing and refilling the box would send currentTextChanged and draw codes on the way;
        // the call at the end draws the right one once.
        const QSignalBlocker quiet(m_qrChoice);
        m_qrChoice->clear();
        m_qrChoice->addItems(addresses);
    }
    // A single address leaves nothing to choose.
    m_qrChoiceLabel->setVisible(addresses.size() > 1);
    m_qrChoice->setVisible(addresses.size() > 1);
    // The first address is also the box's current item. value, unlike at, accepts an empty list.
    showQrCode(addresses.value(0));
}

void WebJoinPanel::showQrCode(const QString &address)
{
    const QImage qr = qrCodeImage(address, LeastQrPixels);
    m_qr->setPixmap(QPixmap::fromImage(qr));
    m_qr->setAccessibleName(u"QR-код адреса "_s + address);
    // A null image, from a text that could not be encoded, hides the label instead of leaving an
    // empty square.
    m_qr->setVisible(!qr.isNull());
}

void WebJoinPanel::showCodeWithdrawn()
{
    m_warning->setText(u"Слишком много неверных кодов подключения: возможно, код подбирают. Код больше не "
                       u"действует, и новые учащиеся в браузере не могут подключиться (подключённые "
                       u"продолжают). Создайте новый код и покажите его классу."_s);
    m_warning->setAccessibleName(m_warning->text());
    // Only the code goes. The addresses and the QR code stay, since they will be right for the
    // next code too.
    m_code->hide();
    m_warning->show();
    m_newCode->show();
    // Raised last, when the warning already has its text and is shown.
    ScreenReaderAlerts::raise(m_warning, m_warning->text());
}

void WebJoinPanel::showFailure(quint16 port, const QString &reason)
{
    // The message takes the place of the links. The reason is escaped for the rich text, and goes
    // in after the port, so a percent mark inside it cannot be taken for a place to fill.
    m_addresses->setText(
        u"Порт %1 для браузеров открыть не удалось (%2). Программа учащегося подключается как "
        u"обычно; для браузеров выберите другой порт."_s.arg(port)
            .arg(reason.toHtmlEscaped()));
    m_addresses->setAccessibleName(m_addresses->text());
    // Everything that invites a browser to join is hidden; a later showListening brings it back.
    m_qr->setVisible(false);
    m_qrChoiceLabel->setVisible(false);
    m_qrChoice->setVisible(false);
    m_code->setVisible(false);
    m_warning->hide();
    m_newCode->hide();
}
