/*
 * Checks the school server's settings and the dialog that edits them: reading with defaults, the
 * round trip through the fields, labels for keyboard and screen reader, and the message after a
 * failed connection check. The settings case writes a temporary ini file and reads it back through
 * SchoolServerSettings::read(). The dialog cases hand over a SchoolServerSettings and reach the
 * widgets by object name, so these names are part of what the tests rely on.
 */
#include "SchoolServerDialog.h"
#include "TemporaryUserFolders.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_SchoolServerDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsKeepLibpqNamesAndDefaults_data();
    void settingsKeepLibpqNamesAndDefaults();
    void fieldsShowAndGiveTheSettings();
    void everyFieldHasALabelThatNamesIt();
    void checkTellsWhyTheServerCannotBeReached();
};

// A null port or sslMode means that the key is not written at all, which is how the "missing" row
// differs from the "unusable" one.
void tst_SchoolServerDialog::settingsKeepLibpqNamesAndDefaults_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<int>("readPort");
    QTest::addColumn<QString>("readSslMode");
    QTest::newRow("stored") << u"6432"_s << u"verify-full"_s << 6432 << u"verify-full"_s;
    QTest::newRow("missing") << QString() << QString() << 5432 << u"prefer"_s;
    // 70000 lies above 65535, the highest TCP port, and "always" is not an sslmode that libpq
    // knows, so both fall back to the defaults 5432 and "prefer".
    QTest::newRow("unusable") << u"70000"_s << u"always"_s << 5432 << u"prefer"_s;
}

void tst_SchoolServerDialog::settingsKeepLibpqNamesAndDefaults()
{
    QFETCH(QString, port);
    QFETCH(QString, sslMode);
    // Must exist before read(), which takes no path and has to find the settings file in these
    // folders.
    const TemporaryUserFolders folders;
    {
        // The inner scope destroys the store, and its destructor writes the values to the file
        // before read() looks at it.
        QSettings store(folders.settingsFile(), QSettings::IniFormat);
        store.setValue(u"SchoolStore/Host"_s, u"db.school.local"_s);
        if (!port.isNull())
            store.setValue(u"SchoolStore/Port"_s, port);
        if (!sslMode.isNull())
            store.setValue(u"SchoolStore/SslMode"_s, sslMode);
    }
    const SchoolServerSettings read = SchoolServerSettings::read();
    QCOMPARE(read.host, u"db.school.local"_s);
    // QTEST compares with the named column of the current row, so the column must have the same
    // type as the value.
    QTEST(read.port, "readPort");
    QTEST(read.sslMode, "readSslMode");
    QVERIFY(read.configured());
}

void tst_SchoolServerDialog::fieldsShowAndGiveTheSettings()
{
    SchoolServerSettings settings;
    settings.host = u"db.school.local"_s;
    settings.port = 6432;
    settings.database = u"ozmel"_s;
    settings.user = u"teachers"_s;
    settings.sslMode = u"verify-full"_s;
    SchoolServerDialog dialog(settings);
    QCOMPARE(dialog.settings(), settings);
    auto *host = dialog.findChild<QLineEdit *>(u"host"_s);
    host->selectAll();
    QTest::keyClicks(host, u"  10.0.0.5 "_s);
    settings.host = u"10.0.0.5"_s;
    QCOMPARE(dialog.settings(), settings);
    QVERIFY(dialog.findChild<QLabel *>(u"passwordNote"_s)->text().contains(u"~/.pgpass"_s));
}

void tst_SchoolServerDialog::everyFieldHasALabelThatNamesIt()
{
    SchoolServerDialog dialog({});
    dialog.show();
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    for (const char *name : { "host", "port", "database", "user", "sslMode" }) {
        auto *field = dialog.findChild<QWidget *>(QString::fromLatin1(name));
        // The label belonging to a field is found through its buddy, which also makes the label's
        // mnemonic move the focus to that field.
        const auto label
            = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->buddy() == field; });
        QVERIFY2(label != labels.end(), name);
        QVERIFY(!QKeySequence::mnemonic((*label)->text()).isEmpty());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
        QVERIFY(accessible);
        const auto labelledBy = accessible->relations(QAccessible::Label);
        // The screen reader must be told of the same label that the buddy link gives.
        QVERIFY2(!labelledBy.isEmpty() && labelledBy.first().first->object() == *label, name);
        // A combo box's name is its current item; the label tells what it is.
        if (!qobject_cast<QComboBox *>(field))
            QCOMPARE(accessible->text(QAccessible::Name) + u':', QString((*label)->text()).remove(u'&'));
    }
}

void tst_SchoolServerDialog::checkTellsWhyTheServerCannotBeReached()
{
    SchoolServerSettings settings;
    settings.host = u"127.0.0.1"_s;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the scope, so
        // nothing listens there when the dialog tries to connect.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        settings.port = probe.serverPort();
    }
    settings.database = u"ozmel"_s;
    settings.user = u"teachers"_s;
    SchoolServerDialog dialog(settings);
    dialog.show();
    auto *check = dialog.findChild<QPushButton *>(u"check"_s);
    check->setFocus();
    QTest::keyClick(check, Qt::Key_Space);
    auto *result = dialog.findChild<QLabel *>(u"checkResult"_s);
    // The answer may arrive after the key press has returned, so the comparison is repeated until
    // it holds or times out.
    QTRY_COMPARE(result->text(),
        u"Школьный сервер 127.0.0.1:%1 не отвечает. Результаты ждут отправки на этом компьютере."_s.arg(
            settings.port));
    QCOMPARE(QAccessible::queryAccessibleInterface(result)->text(QAccessible::Name), result->text());
}

QTEST_MAIN(tst_SchoolServerDialog)
#include "tst_schoolserverdialog.moc"
