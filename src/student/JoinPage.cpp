/*
 * Builds the form for the server, port and name and emits joinRequested() when its button is
 * clicked. Enter in either text field clicks the same button, so both ways in meet the same
 * condition. updateJoinButton() enables the button only while server() and name() both return
 * something; these trim the typed text, so spaces alone do not count.
 */
#include "JoinPage.h"

#include "Cp1251.h"
#include "Cp1251Validator.h"
#include "Limits.h"
#include "PageLayout.h"
#include "RemoteProtocol.h"
#include "StudentFrames.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

JoinPage::JoinPage(QWidget *parent)
    : QWidget(parent),
      m_server(new QLineEdit(this)),
      m_port(new QSpinBox(this)),
      m_name(new QLineEdit(this)),
      m_message(new QLabel(this)),
      m_join(new QPushButton(u"Подключиться"_s, this))
{
    auto *title = new QLabel(u"Тестирование"_s, this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    auto *hint = new QLabel(
        u"Укажите компьютер преподавателя (его имя или адрес в сети) и свою фамилию и имя."_s, this);
    hint->setWordWrap(true);

    m_server->setObjectName(u"serverEdit"_s);
    m_port->setObjectName(u"portEdit"_s);
    // Port 0 cannot be chosen and the top is 65535, so the cast in port() loses nothing.
    m_port->setRange(1, 0xFFFF);
    m_name->setObjectName(u"nameEdit"_s);
    // One byte of code page 1251 per character, and the message counts the bytes in one byte.
    m_name->setMaxLength(MaxNameCharacters);
    // The line edit owns the validator as its parent, and setName() gets it back through
    // validator().
    m_name->setValidator(new Cp1251Validator(m_name));
    m_message->setObjectName(u"messageLabel"_s);
    m_message->setWordWrap(true);
    // Plain text shows a message with angle brackets as written instead of reading it as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setStyleSheet(u"color: #b00000"_s);
    m_message->hide();
    m_join->setObjectName(u"joinButton"_s);
    m_join->setDefault(true);
    m_join->setAutoDefault(true);

    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto *serverLabel = new QLabel(u"&Компьютер преподавателя:"_s, this);
    // The ampersand in the label makes a keyboard shortcut, which moves the focus to the buddy.
    serverLabel->setBuddy(m_server);
    auto *portLabel = new QLabel(u"&Порт:"_s, this);
    portLabel->setBuddy(m_port);
    auto *nameLabel = new QLabel(u"&Фамилия и имя:"_s, this);
    nameLabel->setBuddy(m_name);
    form->addRow(serverLabel, m_server);
    form->addRow(portLabel, m_port);
    form->addRow(nameLabel, m_name);

    auto *box = new QWidget(this);
    box->setMinimumWidth(480);
    box->setMaximumWidth(600);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(title);
    boxLayout->addSpacing(12);
    boxLayout->addWidget(hint);
    boxLayout->addSpacing(8);
    boxLayout->addLayout(form);
    boxLayout->addSpacing(8);
    boxLayout->addWidget(m_message);
    boxLayout->addWidget(m_join, 0, Qt::AlignRight);

    centreBoxOnPage(this, box);

    setTabOrder(m_server, m_port);
    setTabOrder(m_port, m_name);
    setTabOrder(m_name, m_join);

    connect(m_server, &QLineEdit::textChanged, this, &JoinPage::updateJoinButton);
    connect(m_name, &QLineEdit::textChanged, this, &JoinPage::updateJoinButton);
    // click() does nothing on a disabled button, so Enter in an incomplete form has no effect.
    connect(m_server, &QLineEdit::returnPressed, m_join, &QPushButton::click);
    connect(m_name, &QLineEdit::returnPressed, m_join, &QPushButton::click);
    connect(m_join, &QPushButton::clicked, this, [this] {
        if (m_join->isEnabled())
            Q_EMIT joinRequested();
    });
    setServer({}, RemotePort);
    // Setting an empty field to empty text emits no textChanged, so the button's first state has
    // to be set here.
    updateJoinButton();
}

void JoinPage::setServer(const QString &server, quint16 port)
{
    m_server->setText(server);
    m_port->setValue(port);
}

void JoinPage::setName(const QString &name)
{
    // Typed or not, the name passes the same filter.
    QString kept = name;
    int position = int(kept.size());
    // validate() takes the text by reference and may rewrite it. Its verdict is ignored, and
    // whatever it leaves in `kept` is used. The position is there only because the call requires
    // one.
    m_name->validator()->validate(kept, position);
    m_name->setText(kept.left(MaxNameCharacters));
}

void JoinPage::setMessage(const QString &message)
{
    m_message->setText(message);
    // An empty message takes up no room in the layout, as the label is hidden.
    m_message->setVisible(!message.isEmpty());
}

QString JoinPage::server() const
{
    return m_server->text().trimmed();
}

quint16 JoinPage::port() const
{
    return quint16(m_port->value());
}

QByteArray JoinPage::name() const
{
    // A name that cannot be encoded comes out empty, just like a missing one, and so keeps the
    // button disabled.
    return toCp1251(m_name->text().trimmed()).value_or(QByteArray());
}

void JoinPage::updateJoinButton()
{
    m_join->setEnabled(!server().isEmpty() && !name().isEmpty());
}
