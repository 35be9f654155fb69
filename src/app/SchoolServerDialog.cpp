/*
 * A form edits a copy of the server settings and can try them out before they are stored. The
 * constructor fills the fields, settings() reads them back, and storing is left to the caller once
 * the dialog is accepted. A check hands a snapshot of the fields to a worker thread, where
 * checkServer() opens a connection of its own and returns plain text. The future watcher brings
 * that text back to the dialog's thread for showCheck(). A second check does not start while one
 * runs, and the destructor waits for a running one.
 */
#include "SchoolServerDialog.h"

#include "DialogFrame.h"
#include "SchoolServer.h"
#include "ScreenReaderAlerts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// Connects as the settings say, makes the schema current when the role may, and tells what it found.
QString checkServer(const SchoolServerSettings &settings)
{
    // This runs on a pool thread, so it must touch no widget; the server object is local and is
    // gone when the text is returned.
    SchoolServer server(settings);
    if (!server.open())
        return server.errorMessage();
    const std::optional<SchoolServer::Findings> findings = server.inspect();
    if (!findings)
        return server.errorMessage();
    // section() keeps the first two words of the server's version, so "one two three" is shown as
    // "one two".
    QString text
        = u"Соединение есть: %1. Таблицы Ozmel: версия %2."_s.arg(findings->serverVersion.section(u' ', 0, 1))
              .arg(findings->schemaVersion);
    if (!findings->mayStore)
        text += u" У роли «%1» нет права записывать результаты: их отправка будет ждать, пока "
                u"администратор не даст его."_s.arg(settings.user);
    else
        text += u" Результаты будут отправляться на сервер."_s;
    return text;
}

QLineEdit *textField(const QString &name, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

} // namespace

SchoolServerDialog::SchoolServerDialog(const SchoolServerSettings &settings, QWidget *parent)
    : QDialog(parent),
      m_host(textField(u"host"_s, settings.host, this)),
      m_port(new QSpinBox(this)),
      m_database(textField(u"database"_s, settings.database, this)),
      m_user(textField(u"user"_s, settings.user, this)),
      m_sslMode(new QComboBox(this)),
      m_check(new QPushButton(u"Про&верить"_s, this)),
      m_checkResult(new QLabel(this))
{
    setObjectName(u"SchoolServerDialog"_s);
    setWindowTitle(u"Школьный сервер"_s);
    setWindowFlags(FixedDialogFrame);

    m_port->setObjectName(u"port"_s);
    // The range goes before the value: a new QSpinBox ends at 99, and a port such as 5432 set
    // first would be cut down to that.
    m_port->setRange(1, 65535);
    m_port->setValue(settings.port);
    m_port->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_sslMode->setObjectName(u"sslMode"_s);
    for (const char16_t *mode : SslModes)
        m_sslMode->addItem(QString::fromUtf16(mode));
    // The box is not editable, so a stored mode that is missing from SslModes changes nothing and
    // the first mode stays chosen.
    m_sslMode->setCurrentText(settings.sslMode);
    m_check->setObjectName(u"check"_s);
    m_checkResult->setObjectName(u"checkResult"_s);
    m_checkResult->setWordWrap(true);
    // The text can carry the server's own messages; as plain text, characters such as < are shown
    // and not taken as markup.
    m_checkResult->setTextFormat(Qt::PlainText);
    m_checkResult->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto *intro = new QLabel(u"Результаты записываются в папку результатов, как всегда, и кроме того "
                             u"отправляются на сервер PostgreSQL школы. Оставьте адрес пустым, чтобы "
                             u"не отправлять их."_s,
        this);
    intro->setWordWrap(true);
    auto *password = new QLabel(u"Пароль Ozmel не хранит: PostgreSQL берёт его из файла ~/.pgpass, из "
                                u"файла, который называет переменная PGPASSFILE, или из файла служб."_s,
        this);
    password->setObjectName(u"passwordNote"_s);
    password->setWordWrap(true);

    auto *form = new QFormLayout;
    const std::pair<QString, QWidget *> rows[] = {
        { u"&Адрес сервера:"_s, m_host },
        { u"П&орт:"_s, m_port },
        { u"&База данных:"_s, m_database },
        { u"&Роль:"_s, m_user },
        { u"&Защита соединения (SslMode):"_s, m_sslMode },
    };
    for (const auto &[text, field] : rows) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        // The accessible name is the caption without its mnemonic sign and final colon: "П&орт:"
        // becomes "Порт". A caption added here must end in a colon, or it loses its last letter.
        field->setAccessibleName(QString(text).remove(u'&').chopped(1));
        form->addRow(label, field);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Отмена"_s);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(m_check);
    checkRow->addWidget(m_checkResult, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(password);
    layout->addLayout(checkRow);
    layout->addWidget(buttons);
    setMinimumWidth(520);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_check, &QPushButton::clicked, this, [this] { checkConnection(); });
    // The watcher emits finished in the dialog's thread, so showCheck() may use widgets, and
    // result() has its answer by then and does not block.
    connect(
        &m_checking, &QFutureWatcher<QString>::finished, this, [this] { showCheck(m_checking.result()); });
}

SchoolServerDialog::~SchoolServerDialog()
{
    // A function started by QtConcurrent::run cannot be cancelled, so closing the dialog during a
    // check takes until the connection attempt ends.
    m_checking.waitForFinished();
}

SchoolServerSettings SchoolServerDialog::settings() const
{
    // Spaces around the typed texts are dropped, so an address of spaces alone counts as empty,
    // which is how sending is switched off.
    SchoolServerSettings settings;
    settings.host = m_host->text().trimmed();
    settings.port = m_port->value();
    settings.database = m_database->text().trimmed();
    settings.user = m_user->text().trimmed();
    settings.sslMode = m_sslMode->currentText();
    return settings;
}

void SchoolServerDialog::checkConnection()
{
    // A snapshot: the worker gets its own copy, and fields edited during the check do not reach
    // it.
    const SchoolServerSettings chosen = settings();
    if (!chosen.configured()) {
        showCheck(u"Адрес сервера не задан: результаты на сервер не отправляются."_s);
        return;
    }
    // The button keeps the focus; a press while a check runs waits for its answer.
    if (m_checking.isRunning())
        return;
    showCheck(u"Проверяю соединение…"_s);
    m_checking.setFuture(QtConcurrent::run([chosen] { return checkServer(chosen); }));
}

void SchoolServerDialog::showCheck(const QString &text)
{
    m_checkResult->setText(text);
    // The label's accessible name follows its text, so a screen reader that comes to it later
    // reads the latest answer and not an earlier one.
    m_checkResult->setAccessibleName(text);
    ScreenReaderAlerts::raise(m_checkResult, text);
}
