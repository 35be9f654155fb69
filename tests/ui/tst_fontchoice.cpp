#include "FontChoice.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QTest>

using namespace Qt::StringLiterals;

class tst_FontChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chooserOpensOnTheInstalledFace();
    void confirmingUnchangedKeepsTheStoredFamily();
    void aChangeIsTaken();
    void chooserOpensOnTheStoredStyle_data();
    void chooserOpensOnTheStoredStyle();
};

void tst_FontChoice::chooserOpensOnTheInstalledFace()
{
    const QFont stored(u"Courier New"_s, 9);
    const QFont shown = fontAsInstalled(stored);
    QCOMPARE(shown.family(), QFontInfo(stored).family());
    QCOMPARE(shown.pointSize(), 9);
}

void tst_FontChoice::confirmingUnchangedKeepsTheStoredFamily()
{
    QFont stored(u"Courier New"_s, 9);
    stored.setBold(true);
    const QFont chosen = fontChosen(stored, fontAsInstalled(stored));
    QCOMPARE(chosen.family(), u"Courier New"_s);
    QCOMPARE(chosen, stored);
}

void tst_FontChoice::aChangeIsTaken()
{
    const QFont stored(u"Courier New"_s, 9);
    QFont larger = fontAsInstalled(stored);
    larger.setPointSize(14);
    QCOMPARE(fontChosen(stored, larger), larger);
}

void tst_FontChoice::chooserOpensOnTheStoredStyle_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::newRow("regular") << false << false;
    QTest::newRow("bold") << true << false;
    QTest::newRow("italic") << false << true;
    QTest::newRow("bold italic") << true << true;
}

// The chooser is only built here, never shown; confirming it at once must give back the stored font.
void tst_FontChoice::chooserOpensOnTheStoredStyle()
{
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFont stored(u"Courier New"_s, 9);
    stored.setBold(bold);
    stored.setItalic(italic);

    const QFontDialog chooser(fontAsInstalled(stored));

    QCOMPARE(chooser.currentFont().bold(), bold);
    QCOMPARE(chooser.currentFont().italic(), italic);
    QCOMPARE(fontChosen(stored, chooser.currentFont()), stored);
}

QTEST_MAIN(tst_FontChoice)

#include "tst_fontchoice.moc"
