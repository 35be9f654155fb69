/*
 * Checks the round trip between a stored font and Qt's font dialog. fontAsInstalled() turns the
 * stored font into the one the dialog opens on, and fontChosen() compares that with the dialog's
 * result to decide whether the stored font or the picked one is kept. The remaining tests cover
 * the Russian style names and check that showInRussian() changes what the dialog displays while
 * its model keeps the original names.
 */
#include "FontChoice.h"

#include <QComboBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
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
    void styleNamesAreRussian_data();
    void styleNamesAreRussian();
    void chooserShowsRussianStylesAndSample();
};

void tst_FontChoice::chooserOpensOnTheInstalledFace()
{
    const QFont stored(u"Courier New"_s, 9);
    const QFont shown = fontAsInstalled(stored);
    // QFontInfo reports the family really used after font matching, so the expected value follows
    // the machine and the test holds whether or not Courier New is installed.
    QCOMPARE(shown.family(), QFontInfo(stored).family());
    QCOMPARE(shown.pointSize(), 9);
}

void tst_FontChoice::confirmingUnchangedKeepsTheStoredFamily()
{
    QFont stored(u"Courier New"_s, 9);
    stored.setBold(true);
    // Handing back exactly what the dialog opened on stands for pressing OK without a change. The
    // stored family must come back rather than its installed substitute, or merely confirming
    // would alter the setting.
    const QFont chosen = fontChosen(stored, fontAsInstalled(stored));
    QCOMPARE(chosen.family(), u"Courier New"_s);
    QCOMPARE(chosen, stored);
}

void tst_FontChoice::aChangeIsTaken()
{
    const QFont stored(u"Courier New"_s, 9);
    QFont larger = fontAsInstalled(stored);
    larger.setPointSize(14);
    // The size differs from the one opened on (14 against 9), so the picked font is taken whole,
    // including the installed family.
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

void tst_FontChoice::styleNamesAreRussian_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("russian");
    QTest::newRow("regular") << u"Regular"_s << u"Обычный"_s;
    QTest::newRow("bold italic") << u"Bold Italic"_s << u"Жирный курсив"_s;
    // Each known word is translated in its place, while a word without a translation, as in the
    // next row, passes through unchanged.
    QTest::newRow("condensed bold oblique") << u"Condensed Bold Oblique"_s << u"Узкий жирный наклонный"_s;
    QTest::newRow("an unknown word stays") << u"Retina"_s << u"Retina"_s;
}

void tst_FontChoice::styleNamesAreRussian()
{
    QFETCH(QString, style);
    QFETCH(QString, russian);
    QCOMPARE(russianStyleName(style), russian);
}

void tst_FontChoice::chooserShowsRussianStylesAndSample()
{
    // The list expected below needs a family that offers just regular, bold, italic and bold
    // italic.
    QFont stored(u"Liberation Sans"_s, 12);
    stored.setBold(true);
    QFontDialog chooser(fontAsInstalled(stored));
    showInRussian(chooser);

    const QList<QListView *> lists = chooser.findChildren<QListView *>(Qt::FindDirectChildrenOnly);
    QVERIFY(lists.size() >= 2);
    // The lists are told apart by their order as direct children of the dialog: families come
    // first, styles second. This relies on how Qt builds QFontDialog.
    QListView *styles = lists.at(1);
    QStringList shown;
    for (int row = 0; row < styles->model()->rowCount(); ++row) {
        const QModelIndex index = styles->model()->index(row, 0);
        // The model still holds the English names, so the delegate is asked for the text the user
        // would see.
        shown.append(
            static_cast<QStyledItemDelegate *>(styles->itemDelegate())->displayText(index.data(), QLocale()));
    }
    // Sorting makes the comparison independent of the order in which the font database lists the
    // styles.
    shown.sort();
    QCOMPARE(shown, (QStringList { u"Жирный"_s, u"Жирный курсив"_s, u"Курсив"_s, u"Обычный"_s }));
    QLineEdit *styleField = nullptr;
    for (QLineEdit *field : chooser.findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly))
        if (field->focusProxy() == styles)
            styleField = field;
    // The style field was recognised above by its focus proxy, which is the style list.
    QVERIFY(styleField);
    QCOMPARE(styleField->text(), u"Жирный"_s);
    // This object name is given by Qt itself, not by the program.
    QCOMPARE(chooser.findChild<QLineEdit *>(u"qt_fontDialog_sampleEdit"_s)->text(), u"АаБбВвЭэЮюЯя"_s);

    // Another style is picked by its own name all the same.
    const QModelIndex italic
        = styles->model()->match(styles->model()->index(0, 0), Qt::DisplayRole, u"Italic"_s).value(0);
    // match() compares with the start of the text by default, so "Italic" cannot hit "Bold
    // Italic". value(0) gives an invalid index when nothing matches.
    QVERIFY(italic.isValid());
    styles->setCurrentIndex(italic);
    // Picking a style makes the dialog fill the field anew, so the Russian name must be put there
    // again and not only once at the start.
    QCOMPARE(styleField->text(), u"Курсив"_s);
    QVERIFY(chooser.currentFont().italic());
    QVERIFY(!chooser.currentFont().bold());
}

QTEST_MAIN(tst_FontChoice)

#include "tst_fontchoice.moc"
