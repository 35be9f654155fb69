#include "FontChoice.h"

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

QTEST_MAIN(tst_FontChoice)

#include "tst_fontchoice.moc"
