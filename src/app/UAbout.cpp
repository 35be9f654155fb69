/*
 * Builds the About window, which either runs modally through ShowAbout() or stands as a splash
 * while the main window is made. The constructor lays out the whole window and starts a one-shot
 * timer, and the splash methods share that timer as their state: while it is active,
 * waitForSplashTime() goes on handling events and reject() keeps a splash open. A splash is shown
 * with showAsSplash() before the long work and waited for after it, so the time the work takes
 * counts towards the splash time.
 */
#include "UAbout.h"

#include "CommandGuard.h"
#include "DialogFrame.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Counted from construction. If building the main window takes 900 ms, about 300 ms of waiting
// remain; if it takes longer than 1200 ms, the wait ends as soon as the overdue timer event is
// handled.
constexpr int splashTimeMs = 1200;

// A bold blue caption with a yellow shadow, in the given pixel size.
QLabel *makeShadowedLabel(const QString &name, const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font(u"MS Sans Serif"_s);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    // With no blur and an offset of one pixel the shadow is a sharp yellow copy, right of and
    // below the letters. The label takes ownership of the effect.
    auto *shadow = new QGraphicsDropShadowEffect(label);
    shadow->setColor(Qt::yellow);
    shadow->setBlurRadius(0);
    shadow->setOffset(1, 1);
    label->setGraphicsEffect(shadow);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void openMailTo(const QString &address)
{
    // A failure of the mail program to start is not reported.
    QDesktopServices::openUrl(QUrl(u"mailto:"_s + address));
}

} // namespace

AboutLinks AboutLinks::ofBuild()
{
    // The fields are filled by position, so the order must stay that of the struct: home page,
    // contact mail, support mail.
    return { QString::fromUtf8(OZMEL_HOME_PAGE), QString::fromUtf8(OZMEL_CONTACT_MAIL),
        QString::fromUtf8(OZMEL_SUPPORT_MAIL) };
}

TFAbout::TFAbout(const AboutLinks &links, QWidget *parent) : QDialog(parent), m_links(links)
{
    setObjectName(u"FAbout"_s);
    setWindowTitle(u"О программе"_s);
    setWindowFlags(FixedDialogFrame);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(u"Bevel1"_s);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setMinimumSize(449, 202);

    Im1 = new QLabel(Bevel1);
    Im1->setObjectName(u"Im1"_s);
    Im1->setFixedSize(190, 190);
    // The picture is stretched to the 190 by 190 square, whatever its own proportions.
    Im1->setScaledContents(true);
    Im1->setPixmap(QPixmap(u":/VETRA"_s));

    RxLabel1 = makeShadowedLabel(u"RxLabel1"_s, u"Vetra"_s, 13, Bevel1);
    RLl = makeShadowedLabel(u"RLl"_s, u"Ozmel"_s, 24, Bevel1);
    RLl->setWordWrap(true);
    RLl->setMinimumSize(215, 63);

    Label1 = new QLabel(u"Версия - "_s + QString::fromUtf8(OZMEL_VERSION), Bevel1);
    Label1->setObjectName(u"Label1"_s);
    Label1->setAlignment(Qt::AlignCenter);

    Label3 = new QLabel(u"Домашняя страница"_s, Bevel1);
    Label3->setObjectName(u"Label3"_s);
    Label4 = new QLabel(u"Техническая поддержка"_s, Bevel1);
    Label4->setObjectName(u"Label4"_s);
    Label5 = addLink(u"Label5"_s, m_links.homePage);
    Label6 = addLink(u"Label6"_s, m_links.contactMail);
    Label2 = addLink(u"Label2"_s, m_links.supportMail);
    connectGuarded(Label5, &QLabel::linkActivated, this, [this](const QString &) { Label5Click(); });
    connectGuarded(Label6, &QLabel::linkActivated, this, [this](const QString &) { Label6Click(); });
    connectGuarded(Label2, &QLabel::linkActivated, this, [this](const QString &) { Label2Click(); });
    // A caption that would lead to no link is left out with it.
    Label3->setVisible(!m_links.homePage.isEmpty());
    // This one caption serves two links, the contact mail beside it and the support mail a row
    // below, so it stays while either has an address.
    Label4->setVisible(!m_links.contactMail.isEmpty() || !m_links.supportMail.isEmpty());

    auto *linkGrid = new QGridLayout;
    linkGrid->setHorizontalSpacing(8);
    linkGrid->addWidget(Label3, 0, 0);
    linkGrid->addWidget(Label5, 0, 1);
    linkGrid->addWidget(Label4, 1, 0);
    linkGrid->addWidget(Label6, 1, 1);
    linkGrid->addWidget(Label2, 2, 1);
    linkGrid->setColumnStretch(1, 1);

    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(RxLabel1);
    texts->addWidget(RLl);
    texts->addWidget(Label1);
    texts->addStretch();
    texts->addLayout(linkGrid);

    auto *frame = new QHBoxLayout(Bevel1);
    frame->setContentsMargins(6, 6, 12, 10);
    frame->setSpacing(12);
    frame->addWidget(Im1, 0, Qt::AlignTop);
    frame->addLayout(texts, 1);

    BitBtn1 = new QPushButton(u"OK"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn1->setDefault(true);
    BitBtn1->setMinimumWidth(75);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->addWidget(Bevel1);
    root->addWidget(BitBtn1, 0, Qt::AlignCenter);
    // Fixed size: the design's size, or larger when the texts need more room.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Runs from the window's creation and switches itself off once its time is over. Precise, because
    // a coarse timer may fire a little early and the splash must stay the full time.
    Tm1 = new QTimer(this);
    Tm1->setObjectName(u"Tm1"_s);
    Tm1->setTimerType(Qt::PreciseTimer);
    Tm1->setSingleShot(true);
    Tm1->start(splashTimeMs);
}

// Bevel1 must exist already, as it is the label's parent. The link's target is a mere "#": the
// click handlers ignore it and take the address from m_links. The address is escaped because the
// label shows rich text, where a bare & or < could be read as markup.
QLabel *TFAbout::addLink(const QString &name, const QString &address)
{
    auto *label = new QLabel(Bevel1);
    label->setObjectName(name);
    label->setText(u"<a href=\"#\">%1</a>"_s.arg(address.toHtmlEscaped()));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setVisible(!address.isEmpty());
    return label;
}

void TFAbout::showAsSplash()
{
    m_isSplash = true;
    // accept() does not look at the timer as reject() does, so the button is disabled to keep
    // Enter or a click from ending the splash early.
    BitBtn1->setEnabled(false);
    show();
    // Paint now: no events are handled while the main window is being built.
    QCoreApplication::processEvents();
}

void TFAbout::waitForSplashTime()
{
    // Each pass sleeps until an event arrives, so the wait does not spin; the timer's own timeout
    // wakes the last pass. User input is handled here too, which is why reject() has to check the
    // timer.
    while (Tm1->isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TFAbout::reject()
{
    // Both conditions are needed: the timer also runs in an ordinary About window, which may be
    // closed at once.
    if (m_isSplash && Tm1->isActive())
        return;
    QDialog::reject();
}

void TFAbout::Label5Click()
{
    // A failure of the browser to start is not reported.
    QDesktopServices::openUrl(QUrl::fromUserInput(m_links.homePage));
}

void TFAbout::Label6Click()
{
    openMailTo(m_links.contactMail);
}

void TFAbout::Label2Click()
{
    openMailTo(m_links.supportMail);
}

void ShowAbout()
{
    // showAsSplash() is not called on this window, so OK stays enabled and Esc works from the
    // start.
    TFAbout about;
    about.exec();
}
