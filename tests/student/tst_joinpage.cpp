/*
 * Drives the join page as a user does, through key events, and reads back both the visible text
 * and the bytes meant for the teacher. The tests cover which characters a name may hold, how long
 * it may be, when joining is allowed and where the Alt shortcuts lead.
 */
#include "JoinPage.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Types text as a keyboard would, one character at a time, Cyrillic included.
void type(QWidget *widget, const QString &text)
{
    // The key is left unknown and the character travels as the event's text, which is what a line
    // edit inserts.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

} // namespace

class tst_JoinPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nameRefusesWhatCodePage1251CannotHold();
    void nameFitsItsMessage();
    void joiningNeedsServerAndName();
    void labelsLeadToTheirFields();
};

void tst_JoinPage::nameRefusesWhatCodePage1251CannotHold()
{
    JoinPage page;
    page.show();
    type(page.nameEdit(), u"Иванов Ωμ И.№"_s);
    // The two Greek letters are dropped and the spaces around them stay, hence the double space.
    // The sign № remains, as code page 1251 has it at B9.
    QCOMPARE(page.nameEdit()->text(), u"Иванов  И.№"_s);
    QCOMPARE(page.name(), QByteArray("\xC8\xE2\xE0\xED\xEE\xE2  \xC8.\xB9"));

    page.setName(u"Петров ✓"_s);
    QCOMPARE(page.nameEdit()->text(), u"Петров "_s);
}

void tst_JoinPage::nameFitsItsMessage()
{
    JoinPage page;
    page.setName(QString(300, u'Я'));
    // The name goes out behind a one-byte length, so 300 characters are cut to 255, and typing one
    // more changes nothing.
    QCOMPARE(page.name().size(), 255);
    type(page.nameEdit(), u"Я"_s);
    QCOMPARE(page.name().size(), 255);
}

void tst_JoinPage::joiningNeedsServerAndName()
{
    JoinPage page;
    page.show();
    QSignalSpy joins(&page, &JoinPage::joinRequested);
    QVERIFY(!page.joinButton()->isEnabled());
    QTest::keyClicks(page.serverEdit(), u"  class-7 "_s);
    QTest::keyClicks(page.nameEdit(), u"   "_s);
    QTest::keyClick(page.nameEdit(), Qt::Key_Return);
    // A name of spaces alone does not count, and Return must not get round the disabled button.
    QVERIFY(!page.joinButton()->isEnabled());
    QCOMPARE(joins.size(), 0);

    type(page.nameEdit(), u"Сидоров"_s);
    QTest::keyClick(page.nameEdit(), Qt::Key_Return);
    QCOMPARE(joins.size(), 1);
    QCOMPARE(page.server(), u"class-7"_s);
    // The port was not touched, so this is the page's default.
    QCOMPARE(page.port(), quint16(60015));
}

void tst_JoinPage::labelsLeadToTheirFields()
{
    JoinPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::sendKeyEvent(QTest::Click, &page, Qt::Key(QChar(u'Ф').unicode()), u"ф"_s, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), page.nameEdit());
    QTest::sendKeyEvent(QTest::Click, &page, Qt::Key(QChar(u'П').unicode()), u"п"_s, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), page.portEdit());
}

QTEST_MAIN(tst_JoinPage)
#include "tst_joinpage.moc"
