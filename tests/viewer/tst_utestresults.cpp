/*
 * Checks the window that sums up a finished test: the counts, points, coefficient and grade it
 * works out from a TozmTest, and how it shows and announces them. Each test builds a result with
 * addQuestion and gives it to showResult or ShowTestResults, then reads the labels back. Names
 * pass through toCp1251 first, because the result holds them as Windows-1251 bytes. Three tests
 * read the labels of a window that is not on screen; the modal test and the accessibility test
 * need a shown one, since they depend on key presses, focus and alerts.
 */
#include "AlertSpy.h"
#include "SampleTests.h"
#include "ScriptedDialogs.h"
#include "TextAsTyped.h"
#include "UTestResults.h"
#include "WhenShown.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Makes a locale the default for one scope. The member is default-constructed before the
// constructor body runs, so it holds the old default by the time setDefault replaces it. The
// destructor puts that back even when a failed check leaves the test early.
struct LocaleScope
{
    QLocale previous;
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(previous); }
};

QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

class tst_UTestResults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheCountsOfAResult();
    void coefficientAndGrade_data();
    void coefficientAndGrade();
    void showTestResultsIsModalAndClosesWithOk();
    void namesShowAsTyped();
    void figuresAreReachedAndReadWithTheirCaptions();
};

void tst_UTestResults::namesShowAsTyped()
{
    // A QLabel can take such texts for rich text and swallow the tags, so both name labels are
    // checked with each of them. The message names the text that failed.
    for (const QString &markup : MarkupLikeTexts) {
        TozmTest result;
        result.setTestName(*toCp1251(markup));
        result.setStudName(*toCp1251(markup));
        addQuestion(result, { 1, 0 }, 0);
        TFTestResults window;
        window.showResult(result);
        QVERIFY2(showsTextAsTyped(window.Label7), qPrintable(markup));
        QVERIFY2(showsTextAsTyped(window.Label8), qPrintable(markup));
    }
}

void tst_UTestResults::showsTheCountsOfAResult()
{
    TozmTest result;
    result.setTestName(toCp1251(u"Алгебра 9/2"_s).value());
    result.setStudName(toCp1251(u"Петров П.П."_s).value());
    result.setFileName(u"/home/teacher/Ozmel/Results/Петров ПП-Алгебра 92.ozr"_s);
    // The last argument is the index of the chosen variant, -1 for no answer. The choices earn 2,
    // 0, 0, 0 and 1 points, 3 in all, and the best variants add up to 2+2+3+1+1 = 9. Two questions
    // count as right; the two without an answer are among the three wrong ones.
    addQuestion(result, { 2, 0 }, 0);
    addQuestion(result, { 2, 0 }, 1);
    addQuestion(result, { 3, 1 }, -1);
    addQuestion(result, { 1, 0 }, -1);
    addQuestion(result, { 1, 0 }, 0);

    TFTestResults window;
    window.showResult(result);
    QCOMPARE(window.windowTitle(), u"Результаты тестирования"_s);
    QCOMPARE(window.Label7->text(), u"Алгебра 9/2"_s);
    QCOMPARE(window.Label8->text(), u"Петров П.П."_s);
    QCOMPARE(window.Label9->text(), u"5"_s);
    QCOMPARE(window.Label10->text(), u"2"_s);
    QCOMPARE(window.Label11->text(), u"3"_s);
    QCOMPARE(window.Label14->text(), u"3"_s);
    QCOMPARE(window.Label16->text(), u"9"_s);
    QCOMPARE(window.Label19->text(),
        u"Результаты тестирования записаны в файле\n\"/home/teacher/Ozmel/Results/Петров ПП-Алгебра 92.ozr\""_s);
    // The names share the colour of the question count, while what was achieved is blue and the
    // errors and the maximum are red.
    QCOMPARE(textColour(window.Label7), textColour(window.Label9));
    QCOMPARE(textColour(window.Label10), QColor(Qt::blue));
    QCOMPARE(textColour(window.Label11), QColor(Qt::red));
    QCOMPARE(textColour(window.Label14), QColor(Qt::blue));
    QCOMPARE(textColour(window.Label16), QColor(Qt::red));
    QVERIFY(window.Label18->font().bold() && window.Label12->font().bold());
    QVERIFY(window.Label19->font().italic());
    QVERIFY(window.width() >= 571 && window.height() >= 332);
    // Equal minimum and maximum sizes keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
}

void tst_UTestResults::coefficientAndGrade_data()
{
    QTest::addColumn<QList<qint32>>("chosenPoints");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("coefficient");
    QTest::addColumn<QString>("grade");

    // Each question carries 1 point for its first variant, 0 for the second.
    QTest::newRow("half, decimal comma") << QList<qint32> { 1, 0 } << u"de_DE"_s << u"0,500"_s << u"2"_s;
    QTest::newRow("half, decimal point") << QList<qint32> { 1, 0 } << u"en_US"_s << u"0.500"_s << u"2"_s;
    // Five times 0.9 is 4.5 and the grade is 4, just as 2.5 gives 2 in the rows above: a half is
    // not rounded up.
    QTest::newRow("nine of ten") << QList<qint32> { 1, 1, 1, 1, 1, 1, 1, 1, 1, 0 } << u"ru_RU"_s << u"0,900"_s
                                 << u"4"_s;
    QTest::newRow("nothing right") << QList<qint32> { 0, 0, 0 } << u"en_US"_s << u"0.000"_s << u"0"_s;
    QTest::newRow("all right") << QList<qint32> { 1, 1, 1 } << u"en_US"_s << u"1.000"_s << u"5"_s;
    // 2/3 is rounded to three decimals, 0.667; five times that is 3.33, which gives grade 3.
    QTest::newRow("two of three") << QList<qint32> { 1, 1, 0 } << u"en_US"_s << u"0.667"_s << u"3"_s;
}

void tst_UTestResults::coefficientAndGrade()
{
    QFETCH(QList<qint32>, chosenPoints);
    QFETCH(QString, locale);
    QFETCH(QString, coefficient);
    QFETCH(QString, grade);
    // Has to be in place before showResult formats the coefficient, as it decides between 0,500
    // and 0.500.
    const LocaleScope scope { QLocale(locale) };
    TozmTest result;
    // A 1 chooses variant 0, worth a point, and a 0 chooses variant 1, worth none: { 1, 1, 0 }
    // earns 2 of 3.
    for (const qint32 points : chosenPoints)
        addQuestion(result, { 1, 0 }, points == 1 ? 0 : 1);
    TFTestResults window;
    window.showResult(result);
    QCOMPARE(window.Label18->text(), coefficient);
    QCOMPARE(window.Label12->text(), grade);
}

void tst_UTestResults::showTestResultsIsModalAndClosesWithOk()
{
    TozmTest result;
    // The chosen variant is worth -1 and the best one 0, so the maximum is 0 and cannot serve as a
    // divisor. The answer still counts as wrong.
    addQuestion(result, { 0, -1 }, 1);
    ScriptedDialogs dialogs;
    bool seen = false;
    // Set up before the call below, which returns only once the window is closed; the Return key
    // at the end closes it.
    whenShown<TFTestResults>([&](TFTestResults &window) {
        seen = true;
        // No variant carries points: coefficient 1 and the top grade.
        QCOMPARE(window.Label18->text(), QLocale().toString(1.0, 'f', 3));
        QCOMPARE(window.Label12->text(), u"5"_s);
        QCOMPARE(window.Label11->text(), u"1"_s);
        QTest::keyClick(&window, Qt::Key_Return);
    });
    ShowTestResults(result);
    // The checks above sit in the callback, so a window that did not appear would otherwise go
    // unnoticed.
    QVERIFY(seen);
}

void tst_UTestResults::figuresAreReachedAndReadWithTheirCaptions()
{
    // The expected summary writes the coefficient with a decimal comma.
    LocaleScope russian(QLocale(QLocale::Russian, QLocale::Russia));
    TozmTest result;
    result.setTestName(toCp1251(u"Алгебра"_s).value());
    result.setStudName(toCp1251(u"Петров"_s).value());
    addQuestion(result, { 2, 0 }, 0);
    addQuestion(result, { 2, 0 }, 1);
    // Created before the window is shown, so that the alert raised on showing is recorded.
    const AlertSpy spy;
    TFTestResults window;
    window.showResult(result);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    const QString summary = u"Тест: Алгебра. Тестируемый: Петров. Всего вопросов: 2. Правильных ответов: 1. "
                            u"Неправильных ответов: 1. Набрано баллов: 2. Максимум баллов: 4. "
                            u"Коэффициент знаний: 0,500. Оценка по 5-и бальной шкале: 2."_s;
    // The alert may come a little later through the event loop, hence the retrying compare. One of
    // two questions worth 2 points each is right: 2 of 4 is 0,500 and grade 2.
    QTRY_COMPARE(spy.alerts(), QList<AlertSpy::Alert>({ { &window, summary } }));

    // Tab goes over the figures, each read as its caption and value, and on to OK.
    QCOMPARE(QApplication::focusWidget(), window.BitBtn1);
    const QList<QLabel *> figures { window.Label7, window.Label8, window.Label9, window.Label10,
        window.Label11, window.Label14, window.Label16, window.Label18, window.Label12 };
    // Each Tab goes to the widget that has the focus now, so the list must match the tab order
    // exactly; Label18 comes before Label12.
    for (QLabel *figure : figures) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), figure);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.BitBtn1);
    QCOMPARE(QAccessible::queryAccessibleInterface(window.Label14)->text(QAccessible::Name),
        u"Набрано баллов: 2"_s);
    QCOMPARE(QAccessible::queryAccessibleInterface(window.Label12)->text(QAccessible::Name),
        u"Оценка по 5-и бальной шкале: 2"_s);
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_UTestResults)
#include "tst_utestresults.moc"
