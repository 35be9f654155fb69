/*
 * Drives the viewer frame as a user would, with clicks, keys and clock ticks, and checks what it
 * shows, stores, signals and tells a screen reader. Most tests fill a small test, hand it to
 * ShownViewer, which shows the frame and loads it, and then read the outcome from the frame's
 * public widgets and from its own test(). The frame's mode decides what is allowed: answers can be
 * given in testing, while viewing and results only display. Question and variant indexes count
 * from 0, the numbers on screen from 1.
 */
#include "AlertSpy.h"
#include "ClockFace.h"
#include "PictureFit.h"
#include "SampleTests.h"
#include "ScriptedDialogs.h"
#include "TemporaryUserFolders.h"
#include "TextAsTyped.h"
#include "UFrViewTest.h"
#include "ViewerLayout.h"

#include <QAccessible>
#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Counts the time-is-up notices that reach it.
class NoticeCounter final : public QWidget
{
public:
    int notices = 0;

protected:
    bool event(QEvent *event) override
    {
        // Counted in event(), before the base class hands the event on to its usual handlers. The
        // base class still gets it, so the widget otherwise behaves like a plain QWidget.
        if (event->type() == WM_TESTTIMEUP)
            ++notices;
        return QWidget::event(event);
    }
};

// A frame on screen with a test loaded. The pointer is owned here, so a test can destroy the frame
// early with reset() and look at what it leaves behind.
struct ShownViewer
{
    std::unique_ptr<TFrViewTest> frame;

    ShownViewer(TViewMode mode, const TozmTest &test, quint16 limit = 0)
        : frame(std::make_unique<TFrViewTest>(mode, limit))
    {
        // Size and showing come before SetTest, so the variants are laid out for the real 800 by
        // 600 frame. The wait at the end is for the tests that need a window on screen, such as
        // those about focus.
        frame->resize(800, 600);
        frame->show();
        frame->SetTest(test);
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    }
    TFrViewTest *operator->() const { return frame.get(); }
};

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
}

// The states are in the order of the variants, so a whole list can be compared at once and a
// second checked button would be noticed.
QList<bool> checkedStates(const TFrViewTest &frame)
{
    QList<bool> states;
    for (const QRadioButton *radio : frame.variantRadios())
        states.append(radio->isChecked());
    return states;
}

// Reads the colour from the palette rather than from pixels, so font smoothing has no influence.
bool isBlue(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(Qt::blue);
}

QString heardDescription(QWidget *widget)
{
    // When there is no interface, the text returned matches no expected description, so the
    // comparison fails with a readable reason instead of a null pointer being used.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(widget);
    return heard ? heard->text(QAccessible::Description) : u"(no interface)"_s;
}

// Whether the widget lies wholly inside the scroll area's viewport.
bool inView(const TFrViewTest &frame, const QWidget *widget)
{
    const QWidget *viewport = frame.ScrollBox1->viewport();
    // The position is taken relative to the viewport, so a widget scrolled off above it has a
    // negative y. A widget that is only partly visible does not count.
    const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
    return viewport->rect().contains(shown);
}

// A key that has been held down since before the frame took it, repeating.
void sendRepeatedKey(QWidget *widget, Qt::Key key)
{
    // The last argument marks the event as auto-repeat, which QTest::keyClick does not do. Sending
    // the events directly also keeps them on the given widget, wherever the focus is.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(widget, &release);
}

// The pixels of the colour within `margin` pixels around the widget, in the frame's picture.
int pixelsAround(TFrViewTest &frame, const QWidget *widget, const QColor &colour, int margin)
{
    const QImage image = frame.grab().toImage();
    // The widget's rectangle grows by the margin on each side, so 100 by 20 with a margin of 3
    // becomes 106 by 26. It is then cut to the picture, as pixelColor needs positions inside the
    // image. The widget's own area is counted as well.
    const QRect around = QRect(widget->mapTo(&frame, QPoint(0, 0)), widget->size())
                             .adjusted(-margin, -margin, margin, margin)
        & image.rect();
    int count = 0;
    for (int x = around.left(); x <= around.right(); ++x)
        for (int y = around.top(); y <= around.bottom(); ++y)
            count += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    return count;
}

} // namespace

// The slots run in the order in which they are declared and share one set of user folders. A font
// stored by one test is therefore found by the frames of the tests after it, which matters when
// slots are moved or added.
class tst_UFrViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheQuestionAndItsVariants();
    void partsKeepTheirSizes();
    void variantsAreLaidOutWithTheGapOfTheirSpace();
    void emptyVariantTextStillGetsOneLine();
    void longWordsThatWrapEarlyAreNotCutOff();
    void questionWithoutVariantsKeepsTheStatusLine();
    void choosingAnotherVariantMovesTheAnswer();
    void signalsTellEachNewChoiceAndEachQuestionShown();
    void answeredCountGrowsOncePerQuestion();
    void keyboardChoosesAVariantAndMovesBetweenQuestions();
    void viewMarksEveryBestVariantAndChoosesNothing();
    void resultsShowTheStudentsAnswerAndTheGrade();
    void navigationActionsFollowThePosition_data();
    void navigationActionsFollowThePosition();
    void pictureFillsItsPaneKeepingItsProportions();
    void fontChosenLaysOutTheVariantsAnew();
    void clockStartsWithTheLimit_data();
    void clockStartsWithTheLimit();
    void lastSecondStopsTheClockAndPostsOneNotice_data();
    void lastSecondStopsTheClockAndPostsOneNotice();
    void contextMenuHoldsTheNavigationAndTheFont();
    void focusedVariantIsScrolledIntoViewAndMarked();
    void everyQuestionOpensAtItsTop();
    void movingOnTellsAScreenReaderTheQuestion();
    void keyHeldFromBeforeDoesNotAnswer();
    void arrowsMoveAmongTheVariantsAndSpaceChooses();
    void questionStaysWithTheVariantWhileTheWindowIsAway();
    void timeIsReadByItsKeyAndInTheTabOrder();
    void timeKeyTellsThatThereIsNoLimit();
    void rightAndChosenVariantsAreMarkedWithoutColour_data();
    void rightAndChosenVariantsAreMarkedWithoutColour();
    void longVariantWithoutSpacesWraps();
    void frameWithoutParentJustStops();
    void textsShowAsTyped_data();
    void textsShowAsTyped();

private:
    // The viewer font is read and stored by every frame.
    TemporaryUserFolders m_folders;
};

void tst_UFrViewTest::showsTheQuestionAndItsVariants()
{
    TozmTest test;
    fillSample(test, 20);
    ShownViewer viewer(vmTesting, test);
    // Index 2 is the third question, hence "Вопрос 3" and "№3" below.
    viewer->GoToQuestion(2);

    QCOMPARE(viewer->LabelTN->text(), u"Проверочный тест"_s);
    QCOMPARE(viewer->Memo1->toPlainText(), u"Вопрос 3"_s);
    QCOMPARE(viewer->NumQuestEdit->value(), 3);
    QCOMPARE(viewer->Panel5->text(), u"вопрос №3 из 20"_s);
    QCOMPARE(viewer->variantRadios().size(), 3);
    QCOMPARE(viewer->variantLabels().at(1)->text(), u"Вариант 3.2"_s);
    // Object names count from 0 like the lists, while the text of the same variant ends in 2.
    QCOMPARE(viewer->variantLabels().at(1)->objectName(), u"pl1"_s);
    QCOMPARE(viewer->variantRadios().at(1)->objectName(), u"pn1"_s);
    // The sample has no pictures, so the picture pane stays hidden and leaves its room to the
    // question.
    QVERIFY(!viewer->Panel3->isVisible());
    QCOMPARE(viewer->Panel4->text(), u"Число вопросов, на которые дан ответ:0"_s);
}

void tst_UFrViewTest::partsKeepTheirSizes()
{
    TozmTest test;
    fillSample(test, 1);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // With a picture in the question and a time limit, the picture pane and the clock are both
    // shown, so their sizes can be measured as well.
    QVERIFY(test.GetQuest(0).Picture().setImage(picture));
    ShownViewer viewer(vmTesting, test, 60);
    QCOMPARE(viewer->minimumSize(), QSize(600, 520));
    QCOMPARE(viewer->Panel6->height(), 32);
    QCOMPARE(viewer->clockbox->width(), 78);
    QCOMPARE(viewer->Panel2->height(), 288);
    QCOMPARE(viewer->Panel1->height(), 23);
    QVERIFY(viewer->Memo1->width() >= 400);
    QVERIFY(viewer->Panel3->width() >= 180);
    QVERIFY(viewer->Panel5->width() >= 136);
    QVERIFY(viewer->Panel4->width() >= 287);
    QVERIFY(viewer->NumQuestEdit->width() >= 33);
    // The clock stands at the right end of the title bar.
    QCOMPARE(viewer->clockbox->geometry().right(), viewer->Panel6->width() - 1);
}

void tst_UFrViewTest::variantsAreLaidOutWithTheGapOfTheirSpace()
{
    TozmTest test;
    // Ten variants against two: the gap depends on their number and on the free height, so it has
    // to be worked out anew for each question.
    addQuestion(test, { 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 });
    addQuestion(test, { 1, 0 });
    ShownViewer viewer(vmView, test);
    for (const int question : { 0, 1 }) {
        viewer->ShowQuestion(question);
        const auto &radios = viewer->variantRadios();
        const auto &labels = viewer->variantLabels();
        // bottom() is the last row inside the label and the 1 leads to the row below it; 10 pixels
        // of space follow.
        const int firstTop = viewer->Label1->geometry().bottom() + 1 + 10;
        QCOMPARE(radios.first()->y(), firstTop);
        const int gap = variantGap(viewer->ScrollBox1->viewport()->height() - firstTop, int(radios.size()));
        for (qsizetype j = 1; j < radios.size(); ++j) {
            // Each row starts from the real end of the text above it, not from a fixed step. With
            // a label ending at row 99 and a gap of 6, the next button is at y = 106.
            QCOMPARE(radios.at(j)->y(), labels.at(j - 1)->geometry().bottom() + 1 + gap);
            QCOMPARE(labels.at(j)->y(), radios.at(j)->y());
            // The text begins 2 pixels to the right of its button and ends 4 pixels before the
            // right edge of the viewport, whatever its length.
            QCOMPARE(labels.at(j)->x(), radios.at(j)->geometry().right() + 1 + 2);
            QCOMPARE(labels.at(j)->geometry().right() + 1, viewer->ScrollBox1->viewport()->width() - 4);
        }
    }
}

void tst_UFrViewTest::emptyVariantTextStillGetsOneLine()
{
    TozmTest test;
    addQuestion(test, { 1, 0 });
    test.GetQuest(0).SetAnswer(1, {});
    ShownViewer viewer(vmView, test);
    const QLabel *label = viewer->variantLabels().at(1);
    // Without a minimum of one line the label would have no height, and the next variant would be
    // placed over this one's button.
    QCOMPARE(label->height(), QFontMetrics(label->font()).height());
}

void tst_UFrViewTest::longWordsThatWrapEarlyAreNotCutOff()
{
    TozmTest test;
    addQuestion(test, { 1, 0 });
    ShownViewer viewer(vmView, test);
    const QLabel *shown = viewer->variantLabels().at(0);
    const QFontMetrics metrics(shown->font());
    // Three words a little over half the label wide: a line and two thirds by width, three lines
    // when wrapped.
    QString word;
    // The word ends up at 55 % of the label's width or a little more. Two of them need at least
    // 110 %, so no two fit on one line, although all three together are only about 165 %.
    while (metrics.horizontalAdvance(word) < shown->width() * 55 / 100)
        word += u'ш';
    test.GetQuest(0).SetAnswer(0, toCp1251(QStringList({ word, word, word }).join(u' ')).value());
    viewer->SetTest(test);
    // The label is fetched again after SetTest, which lays the variants out anew; the pointer
    // taken before is not used any more.
    const QLabel *label = viewer->variantLabels().at(0);
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
    QVERIFY(label->height() >= 3 * metrics.height());
    // The next variant has to make room for the wrapped height.
    QVERIFY(viewer->variantRadios().at(1)->y() > label->geometry().bottom());
}

void tst_UFrViewTest::questionWithoutVariantsKeepsTheStatusLine()
{
    TozmTest test;
    fillSample(test, 1);
    addQuestion(test, {});
    // The only answer is in the first question. The status line counts answers over the whole
    // test, so it must say 1 even on a question that has nothing to choose.
    test.GetQuest(0).SetChosen(0);
    ShownViewer viewer(vmTesting, test);
    viewer->GoToQuestion(1);
    QVERIFY(viewer->variantRadios().isEmpty());
    QCOMPARE(viewer->Panel4->text(), u"Число вопросов, на которые дан ответ:1"_s);
    QCOMPARE(viewer->Panel5->text(), u"вопрос №2 из 2"_s);
}

void tst_UFrViewTest::choosingAnotherVariantMovesTheAnswer()
{
    TozmTest test;
    fillSample(test, 2);
    ShownViewer viewer(vmTesting, test);

    click(viewer->variantRadios().at(2));
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, false, true }));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 2);

    // A click on the text chooses just like a click on the button, and takes the mark from the
    // variant chosen before.
    click(viewer->variantLabels().at(0));
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ true, false, false }));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 0);
    // -1 means no answer; choosing in one question must leave the others alone.
    QCOMPARE(viewer->test().GetQuest(1).Chosen(), -1);

    // The answer is shown again when the student comes back to the question.
    viewer->GoToQuestion(1);
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, false, false }));
    viewer->GoToQuestion(0);
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ true, false, false }));
}

void tst_UFrViewTest::signalsTellEachNewChoiceAndEachQuestionShown()
{
    TozmTest test;
    fillSample(test, 2);
    ShownViewer viewer(vmTesting, test);
    // The spies are attached after the test is loaded, so the showing of the first question is not
    // among the recorded signals.
    QSignalSpy chosen(viewer.frame.get(), &TFrViewTest::chosenChanged);
    QSignalSpy shown(viewer.frame.get(), &TFrViewTest::questionShown);

    click(viewer->variantRadios().at(2));
    // A click on the variant already chosen is no new choice. Three clicks therefore give two
    // signals, each with the question and the variant: {0, 2} and {0, 0}.
    click(viewer->variantRadios().at(2));
    click(viewer->variantLabels().at(0));
    QCOMPARE(chosen, QList<QVariantList>({ { 0, 2 }, { 0, 0 } }));

    viewer->GoToQuestion(1);
    QCOMPARE(shown, QList<QVariantList>({ { 1 } }));
}

void tst_UFrViewTest::answeredCountGrowsOncePerQuestion()
{
    TozmTest test;
    fillSample(test, 3);
    ShownViewer viewer(vmTesting, test);
    // Reads the label at each call, so every comparison sees the text of that moment.
    const auto status = [&] { return viewer->Panel4->text(); };

    click(viewer->variantRadios().at(1));
    QCOMPARE(status(), u"Число вопросов, на которые дан ответ:1"_s);
    // Changing an answer, even twice, keeps the question counted once.
    click(viewer->variantRadios().at(2));
    click(viewer->variantLabels().at(0));
    QCOMPARE(status(), u"Число вопросов, на которые дан ответ:1"_s);
    viewer->GoToQuestion(1);
    QCOMPARE(status(), u"Число вопросов, на которые дан ответ:1"_s);
    click(viewer->variantLabels().at(2));
    QCOMPARE(status(), u"Число вопросов, на которые дан ответ:2"_s);
    QCOMPARE(viewer->test().AnsweredCount(), 2);
}

void tst_UFrViewTest::keyboardChoosesAVariantAndMovesBetweenQuestions()
{
    TozmTest test;
    fillSample(test, 3);
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();

    viewer->Memo1->setFocus();
    QTest::keyClick(viewer->Memo1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), viewer->variantRadios().at(0));
    // The arrow only moves the focus to the second variant; it is the space key that chooses it.
    QTest::keyClick(viewer->variantRadios().at(0), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 1);
    QCOMPARE(viewer->Panel4->text(), u"Число вопросов, на которые дан ответ:1"_s);

    // Paging has to work from a variant and from the question text alike. The text field has a use
    // of its own for these keys, so the frame must get them first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(viewer->CurrentIndex(), 1);
    viewer->Memo1->setFocus();
    QTest::keyClick(viewer->Memo1, Qt::Key_PageDown);
    QCOMPARE(viewer->CurrentIndex(), 2);
    QTest::keyClick(viewer->Memo1, Qt::Key_PageUp);
    QCOMPARE(viewer->CurrentIndex(), 1);
}

void tst_UFrViewTest::viewMarksEveryBestVariantAndChoosesNothing()
{
    TozmTest test;
    // Two variants share the highest points, so both are right. The stored choice, 2, is there to
    // show that viewing neither displays nor changes it.
    addQuestion(test, { 5, 5, 0 }, 2);
    ShownViewer viewer(vmView, test);
    const auto &labels = viewer->variantLabels();
    QCOMPARE(QList<bool>({ isBlue(labels.at(0)), isBlue(labels.at(1)), isBlue(labels.at(2)) }),
        QList<bool>({ true, true, false }));
    QCOMPARE(viewer->Panel4->text(), u"Просмотр чистого теста"_s);
    QVERIFY(!viewer->LStudName->isVisible());
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, false, false }));

    // Clicks on a button and on a text are both tried, as either would choose in testing mode.
    click(viewer->variantRadios().at(1));
    click(viewer->variantLabels().at(2));
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, false, false }));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 2);
}

void tst_UFrViewTest::resultsShowTheStudentsAnswerAndTheGrade()
{
    TozmTest test;
    test.setStudName(toCp1251(u"Иванов И.И."_s).value());
    // The first question earns 0 of 1 and the second 1 of 1, its -1 not being chosen, which makes
    // 1 of 2. On a scale of five that is 5 * 1 / 2 = 2.5.
    addQuestion(test, { 0, 1 }, 0);
    addQuestion(test, { 1, 0, -1 }, 0);
    ShownViewer viewer(vmResults, test);

    // Score 1 of 2: the status line rounds 2.5 up.
    QCOMPARE(viewer->Panel4->text(), u"Набрано 1 баллов из 2 возможных;  Оценка: 3"_s);
    QCOMPARE(viewer->LStudName->text(), u"Иванов И.И."_s);
    QVERIFY(viewer->LStudName->isVisible());
    const auto &labels = viewer->variantLabels();
    QVERIFY(!isBlue(labels.at(0)));
    QVERIFY(isBlue(labels.at(1)));
    // The student's choice is marked by its background and the right variant by its text colour.
    // As the marks are independent, one variant can carry both.
    QVERIFY(labels.at(0)->autoFillBackground());
    QCOMPARE(labels.at(0)->palette().color(QPalette::Window), viewer->palette().color(QPalette::ToolTipBase));
    QVERIFY(!labels.at(1)->autoFillBackground());
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ true, false }));

    // Results are read-only: neither the button nor the text may move the answer.
    click(viewer->variantRadios().at(1));
    click(labels.at(1));
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ true, false }));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 0);
}

void tst_UFrViewTest::navigationActionsFollowThePosition_data()
{
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("goTo");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<bool>("forward");

    QTest::newRow("first of five") << 5 << 0 << false << true;
    QTest::newRow("middle of five") << 5 << 2 << true << true;
    QTest::newRow("last of five") << 5 << 4 << true << false;
    // A position outside the test is brought to the nearest end: of five questions, -3 gives index
    // 0 and 9 gives index 4.
    QTest::newRow("below the range") << 5 << -3 << false << true;
    QTest::newRow("above the range") << 5 << 9 << true << false;
    // The only question is first and last at once, so no movement is possible.
    QTest::newRow("only question") << 1 << 0 << false << false;
}

void tst_UFrViewTest::navigationActionsFollowThePosition()
{
    QFETCH(int, questions);
    QFETCH(int, goTo);
    QFETCH(bool, backward);
    QFETCH(bool, forward);
    TozmTest test;
    fillSample(test, questions);
    ShownViewer viewer(vmView, test);
    viewer->GoToQuestion(goTo);
    QCOMPARE(viewer->CurrentIndex(), std::clamp(goTo, 0, questions - 1));
    QCOMPARE(viewer->Ac_first->isEnabled(), backward);
    QCOMPARE(viewer->Ac_Prior->isEnabled(), backward);
    QCOMPARE(viewer->Ac_Next->isEnabled(), forward);
    QCOMPARE(viewer->Ac_Last->isEnabled(), forward);
    // The font can be chosen at any position, so this action does not follow the others.
    QVERIFY(viewer->Ac_Font->isEnabled());

    // The buttons move as their actions say.
    if (forward) {
        // For five questions this goes to index 4 and back to 3. The block below begins by jumping
        // to the first question, so it does not depend on where this one ends.
        click(viewer->SpeedButton4);
        QCOMPARE(viewer->CurrentIndex(), questions - 1);
        click(viewer->SpeedButton2);
        QCOMPARE(viewer->CurrentIndex(), questions - 2);
    }
    if (backward) {
        click(viewer->SpeedButton1);
        QCOMPARE(viewer->CurrentIndex(), 0);
        click(viewer->SpeedButton3);
        QCOMPARE(viewer->CurrentIndex(), 1);
    }
}

void tst_UFrViewTest::pictureFillsItsPaneKeepingItsProportions()
{
    TozmTest test;
    fillSample(test, 2);
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // Only the second question gets a picture, so the pane has to appear on moving there.
    QVERIFY(test.GetQuest(1).Picture().setImage(picture));
    ShownViewer viewer(vmView, test);
    QVERIFY(!viewer->Panel3->isVisible());

    viewer->GoToQuestion(1);
    QVERIFY(viewer->Panel3->isVisible());
    QCOMPARE(viewer->Panel3->text(), QString());
    // The pixmap keeps its own 64 by 32 pixels; scaling is left to the rectangle of the label, so
    // enlarging the pane loses no quality.
    QCOMPARE(viewer->Img->pixmap().size(), QSize(64, 32));
    QCOMPARE(viewer->Img->geometry(), fitPicture(QSize(64, 32), viewer->Panel3->size()));

    // The pane is widened by its splitter.
    viewer->Splitter1->setSizes({ 450, 300 });
    // The new pane size may reach the picture only through later events, so the comparison is
    // repeated until it holds or times out.
    QTRY_COMPARE(viewer->Img->geometry(), fitPicture(QSize(64, 32), viewer->Panel3->size()));
    QVERIFY(viewer->Img->width() > 200);
}

void tst_UFrViewTest::fontChosenLaysOutTheVariantsAnew()
{
    TozmTest test;
    fillSample(test, 2);
    ShownViewer viewer(vmTesting, test);
    viewer->GoToQuestion(1);
    click(viewer->variantRadios().at(1));
    ScriptedDialogs dialogs;

    // The answer is prepared before the action runs, as the dialog opens inside trigger(). No font
    // stands for a cancelled dialog, after which the 9 points in use must stay.
    dialogs.answerFont(std::nullopt);
    viewer->Ac_Font->trigger();
    QCOMPARE(viewer->Memo1->font().pointSize(), 9);

    QFont large(u"Liberation Serif"_s, 20);
    dialogs.answerFont(large);
    viewer->Ac_Font->trigger();
    // Index 1 is the second dialog; the cancelled one was the first.
    QCOMPARE(dialogs.shown().at(1).kind, ScriptedDialogs::Kind::Font);
    QCOMPARE(viewer->Memo1->font().pointSize(), 20);
    QCOMPARE(viewer->ScrollBox1->font().pointSize(), 20);
    QCOMPARE(viewer->CurrentIndex(), 1);
    const QLabel *label = viewer->variantLabels().at(0);
    QCOMPARE(label->font().pointSize(), 20);
    // One line of the new font: the labels have been measured again, not just given another font.
    QCOMPARE(label->height(), QFontMetrics(label->font()).height());
    // Laying out anew must not lose the question shown or the answer given.
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, true, false }));

    // Stored as the frame goes, and used by the next one.
    viewer.frame.reset();
    // Read only after the frame is destroyed, as that is when it stores its font. The size is kept
    // as text.
    QCOMPARE(QSettings(u"tez"_s, u"ozmel"_s).value(u"fv_size"_s).toString(), u"20"_s);
    const TFrViewTest next(vmView, 0);
    QCOMPARE(next.Memo1->font().family(), u"Liberation Serif"_s);
    QCOMPARE(next.ScrollBox1->font().pointSize(), 20);
    // The viewer writes under the prefix fv_ alone, so settings under another prefix are not
    // touched.
    QVERIFY(!QSettings(u"tez"_s, u"ozmel"_s).contains(u"fk_size"_s));
}

void tst_UFrViewTest::clockStartsWithTheLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("secondsLeft");
    QTest::addColumn<bool>("running");

    // Without a limit the frame still reports 1 second left, not 0, which is the value of a time
    // that has run out. The timer stays off and the clock hidden.
    QTest::newRow("no limit") << 0 << 1 << false;
    QTest::newRow("one hour") << 3600 << 3600 << true;
    QTest::newRow("longest limit") << 65535 << 65535 << true;
}

void tst_UFrViewTest::clockStartsWithTheLimit()
{
    QFETCH(int, limit);
    QFETCH(int, secondsLeft);
    QFETCH(bool, running);
    TozmTest test;
    fillSample(test, 1);
    ShownViewer viewer(vmTesting, test, quint16(limit));
    QCOMPARE(viewer->totalSeconds(), limit);
    QCOMPARE(viewer->secondsLeft(), secondsLeft);
    QCOMPARE(viewer->TimerTick->isActive(), running);
    QCOMPARE(viewer->TimerTick->interval(), 1000);
    QCOMPARE(viewer->clockbox->isVisible(), running);
    QCOMPARE(viewer->clockbox->totalSeconds(), limit);
    QCOMPARE(viewer->clockbox->shownSeconds(), secondsLeft);
    if (running) {
        // The tick is called directly, so the test need not wait a second for the timer.
        viewer->TimerTickTimer();
        QCOMPARE(viewer->secondsLeft(), secondsLeft - 1);
        QCOMPARE(viewer->clockbox->shownSeconds(), secondsLeft - 1);
        QVERIFY(viewer->TimerTick->isActive());
    }
}

void tst_UFrViewTest::lastSecondStopsTheClockAndPostsOneNotice_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("one second") << 1;
    QTest::newRow("three seconds") << 3;
}

void tst_UFrViewTest::lastSecondStopsTheClockAndPostsOneNotice()
{
    QFETCH(int, limit);
    NoticeCounter window;
    TozmTest test;
    fillSample(test, 1);
    // The window is the frame's parent, so it both receives the notice and deletes the frame at
    // the end of the test.
    auto *frame = new TFrViewTest(vmTesting, quint16(limit), &window);
    frame->SetTest(test);

    // All ticks but the last: two for a limit of 3, none for a limit of 1. None of them may give a
    // notice or stop the timer.
    for (int second = 1; second < limit; ++second) {
        frame->TimerTickTimer();
        // No event loop is running here, so posted events are delivered by hand.
        QCoreApplication::sendPostedEvents(&window);
        QCOMPARE(window.notices, 0);
        QVERIFY(frame->TimerTick->isActive());
    }
    frame->TimerTickTimer();
    QCOMPARE(frame->secondsLeft(), 0);
    QVERIFY(!frame->TimerTick->isActive());
    QCOMPARE(window.notices, 0); // posted, not sent
    // A posted notice is handled only after the tick has returned, so the window does not react in
    // the middle of the frame's own code.
    QCoreApplication::sendPostedEvents(&window);
    QCOMPARE(window.notices, 1);

    // A late tick must neither post a second notice nor take the time below 0.
    frame->TimerTickTimer();
    QCoreApplication::sendPostedEvents(&window);
    QCOMPARE(window.notices, 1);
    QCOMPARE(frame->secondsLeft(), 0);

    // A clock stopped earlier keeps the time it had.
    TFrViewTest stopped(vmTesting, 100);
    // One tick of 100 leaves 99, and stopping the clock must not reset that.
    stopped.TimerTickTimer();
    stopped.StopClock();
    QVERIFY(!stopped.TimerTick->isActive());
    QCOMPARE(stopped.secondsLeft(), 99);
}

void tst_UFrViewTest::contextMenuHoldsTheNavigationAndTheFont()
{
    TozmTest test;
    fillSample(test, 3);
    ShownViewer viewer(vmView, test);
    // Four movements at 0 to 3, the separator at 4 and the font at 5.
    QCOMPARE(viewer->PopupMenu1->actions().size(), 6);
    QCOMPARE(viewer->PopupMenu1->actions().at(2), viewer->Ac_Next);
    QVERIFY(viewer->PopupMenu1->actions().at(4)->isSeparator());
    QCOMPARE(viewer->PopupMenu1->actions().at(5), viewer->Ac_Font);
    QCOMPARE(viewer->Ac_Next->toolTip(), u"Перейти к следующему вопросу"_s);
    QCOMPARE(viewer->Ac_Font->text(), u"Выбор шрифта"_s);
    // The casts give the list one element type, which the loop needs to deduce it.
    for (QWidget *area : { static_cast<QWidget *>(viewer->Memo1), static_cast<QWidget *>(viewer->Panel3),
             static_cast<QWidget *>(viewer->ScrollBox1) })
        QCOMPARE(area->contextMenuPolicy(), Qt::CustomContextMenu);
    // The signal is emitted by hand in place of a right click.
    Q_EMIT viewer->ScrollBox1->customContextMenuRequested(QPoint(5, 5));
    QTRY_VERIFY(viewer->PopupMenu1->isVisible());
    viewer->PopupMenu1->close();
    QVERIFY(!viewer->SpeedButton3->accessibleName().isEmpty());
    QCOMPARE(viewer->clockbox->toolTip(), u"Время, оставшееся до завершения тестирования"_s);
}

void tst_UFrViewTest::frameWithoutParentJustStops()
{
    TFrViewTest frame(vmTesting, 1);
    frame.TimerTickTimer();
    // With no parent there is nobody to post the notice to; reaching 0 must still stop the timer.
    QCOMPARE(frame.secondsLeft(), 0);
    QVERIFY(!frame.TimerTick->isActive());
}

void tst_UFrViewTest::focusedVariantIsScrolledIntoViewAndMarked()
{
    TozmTest test;
    // With 25 variants the list is higher than the viewport, so moving down has to scroll.
    addQuestion(test, QList<qint32>(25, 0));
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();
    const QColor mark = viewer->palette().color(QPalette::Highlight);
    const auto &radios = viewer->variantRadios();
    // Before a variant has the focus there must be no highlight colour near it, or the counts
    // below would prove nothing.
    QCOMPARE(pixelsAround(*viewer.frame, viewer->variantLabels().at(0), mark, 3), 0);

    radios.at(0)->setFocus();
    // More pixels than the label is wide, so a single line along one side of it would not be
    // enough.
    QVERIFY(pixelsAround(*viewer.frame, viewer->variantLabels().at(0), mark, 3)
        > viewer->variantLabels().at(0)->width());
    for (int j = 1; j < radios.size(); ++j) {
        // The key goes to whatever has the focus, so each step also depends on the one before
        // having moved it. Button and text must both be wholly visible after each step.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), radios.at(j));
        QVERIFY2(inView(*viewer.frame, radios.at(j)), qPrintable(QString::number(j)));
        QVERIFY2(inView(*viewer.frame, viewer->variantLabels().at(j)), qPrintable(QString::number(j)));
    }
    QVERIFY(viewer->ScrollBox1->verticalScrollBar()->value() > 0);
    // Only the focused variant is marked.
    QCOMPARE(pixelsAround(*viewer.frame, viewer->variantLabels().at(23), mark, 3), 0);
    QVERIFY(pixelsAround(*viewer.frame, viewer->variantLabels().at(24), mark, 3) > 0);

    // A smaller frame keeps the focused variant in view too.
    viewer->resize(700, 530);
    // Resizing lays the variants out again through events, hence the repeated check.
    QTRY_VERIFY(inView(*viewer.frame, viewer->variantLabels().at(24)));
    QVERIFY(inView(*viewer.frame, radios.at(24)));
}

void tst_UFrViewTest::everyQuestionOpensAtItsTop()
{
    TozmTest test;
    // Each question is higher than the viewport, so a scroll position kept from the last one would
    // show.
    addQuestion(test, QList<qint32>(30, 0));
    addQuestion(test, QList<qint32>(30, 0));
    addQuestion(test, QList<qint32>(30, 0));
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();
    QScrollBar *bar = viewer->ScrollBox1->verticalScrollBar();

    viewer->variantRadios().constLast()->setFocus();
    // Scrolled to the very end with the last variant focused, the worst starting point for opening
    // the next question at its top.
    bar->setValue(bar->maximum());
    QVERIFY(bar->value() > 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(viewer->CurrentIndex(), 1);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(QApplication::focusWidget(), viewer->variantRadios().at(0));

    // The same move with the focus in the question text: the scroll position must not depend on a
    // variant having been focused.
    viewer->Memo1->setFocus();
    bar->setValue(bar->maximum());
    viewer->GoToQuestion(2);
    QCOMPARE(bar->value(), 0);
}

void tst_UFrViewTest::movingOnTellsAScreenReaderTheQuestion()
{
    TozmTest test;
    fillSample(test, 3);
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();
    // The first question too, as the run starts.
    viewer->variantRadios().at(0)->setFocus();
    // The number and text of the question are given as the description of the variant that first
    // takes the focus, since a reader speaks that anyway.
    QCOMPARE(heardDescription(viewer->variantRadios().at(0)), u"вопрос №1 из 3. Вопрос 1"_s);
    viewer->variantRadios().at(1)->setFocus();
    // Leaving the variant clears the description, and the next variant does not inherit it.
    QCOMPARE(heardDescription(viewer->variantRadios().at(0)), QString());
    QCOMPARE(heardDescription(viewer->variantRadios().at(1)), QString());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QCOMPARE(QApplication::focusWidget(), viewer->variantRadios().at(0));
    QCOMPARE(heardDescription(viewer->variantRadios().at(0)), u"вопрос №2 из 3. Вопрос 2"_s);
    // Told once: moving among the variants reads the variants alone.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(heardDescription(viewer->variantRadios().at(0)), QString());
}

void tst_UFrViewTest::keyHeldFromBeforeDoesNotAnswer()
{
    TozmTest test;
    fillSample(test, 2);
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();
    // Gives the first variant the focus without choosing it, so a question stays unanswered until
    // a key is really pressed.
    viewer->focusVariants();
    QRadioButton *first = viewer->variantRadios().at(0);
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, false, false }));

    // Both keys would have an effect if taken: down would move the focus and space would answer.
    // This is the case of a key still held from the window before.
    sendRepeatedKey(first, Qt::Key_Down);
    sendRepeatedKey(first, Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), first);
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, false, false }));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), -1);

    // A key pressed afresh answers, and may then repeat.
    QTest::keyClick(first, Qt::Key_Space);
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 0);
    // After one fresh press the same kind of event is accepted, so holding an arrow moves on. It
    // moves the focus only; the answer stays at 0.
    sendRepeatedKey(first, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), viewer->variantRadios().at(1));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 0);
}

void tst_UFrViewTest::arrowsMoveAmongTheVariantsAndSpaceChooses()
{
    TozmTest test;
    fillSample(test, 1);
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();
    viewer->focusVariants();
    const QList<QRadioButton *> &radios = viewer->variantRadios();
    QTest::keyClick(radios.at(0), Qt::Key_Space);
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 0);

    // Going over the variants again keeps the answer, past either end too.
    for (const Qt::Key key :
        { Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Up })
        QTest::keyClick(QApplication::focusWidget(), key);
    // Three steps forward and three back from variant 0 end there whether the focus stops at an
    // end or goes round, so the test leaves that open.
    QCOMPARE(QApplication::focusWidget(), radios.at(0));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 0);
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ true, false, false }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), radios.at(2));
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 0);

    // Only now does the answer move, from 0 to 2.
    QTest::keyClick(radios.at(2), Qt::Key_Space);
    QCOMPARE(viewer->test().GetQuest(0).Chosen(), 2);
    QCOMPARE(checkedStates(*viewer.frame), QList<bool>({ false, false, true }));
}

void tst_UFrViewTest::questionStaysWithTheVariantWhileTheWindowIsAway()
{
    TozmTest test;
    fillSample(test, 2);
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();
    // The text given is put in front of the question, so both are heard with one change of focus.
    viewer->focusVariants(u"Тестирование началось"_s);
    QRadioButton *first = viewer->variantRadios().at(0);
    const QString told = u"Тестирование началось. вопрос №1 из 2. Вопрос 1"_s;
    QCOMPARE(heardDescription(first), told);

    // Full screen or a message box takes the window's focus for a while.
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // The reason given is that the window became inactive, which the frame must tell apart from a
    // move to another widget. On a real move, as at the end of the test, the description is
    // cleared.
    QApplication::sendEvent(first, &away);
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(first, &back);
    QCOMPARE(heardDescription(first), told);

    viewer->variantRadios().at(1)->setFocus();
    QCOMPARE(heardDescription(first), QString());
    QCOMPARE(heardDescription(viewer->variantRadios().at(1)), QString());
}

void tst_UFrViewTest::timeIsReadByItsKeyAndInTheTabOrder()
{
    TozmTest test;
    fillSample(test, 2);
    ShownViewer viewer(vmTesting, test, 600);
    viewer->activateWindow();
    viewer->focusVariants();
    // Made after the focus is set, so the alert of the key is the only one expected.
    const AlertSpy spy;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(spy.alerts(), QList<AlertSpy::Alert>({ { viewer->clockbox, u"Осталось времени: 10:00"_s } }));
    // Hearing the time must not take the student away from the variant.
    QCOMPARE(QApplication::focusWidget(), viewer->variantRadios().at(0));

    // Tests one bit, so a policy that accepts clicks as well passes too.
    QVERIFY(viewer->clockbox->focusPolicy() & Qt::TabFocus);
    viewer->clockbox->setFocus();
    QAccessibleInterface *clock = QAccessible::queryAccessibleInterface(viewer->clockbox);
    QVERIFY(clock->state().focused);
    QCOMPARE(clock->text(QAccessible::Value), u"10:00"_s);
}

void tst_UFrViewTest::timeKeyTellsThatThereIsNoLimit()
{
    TozmTest test;
    fillSample(test, 1);
    ShownViewer viewer(vmTesting, test);
    viewer->activateWindow();
    viewer->focusVariants();
    const AlertSpy spy;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    // The alert comes from the frame here, not from the clock, which is hidden without a limit.
    QCOMPARE(spy.alerts(), QList<AlertSpy::Alert>({ { viewer.frame.get(), u"Время не ограничено"_s } }));
}

void tst_UFrViewTest::rightAndChosenVariantsAreMarkedWithoutColour_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QList<bool>>("bold");

    // The points are 2, 0, 2 with variant 1 chosen. Viewing names the two right variants only.
    QTest::newRow("view") << int(vmView) << QStringList { u"верный ответ"_s, QString(), u"верный ответ"_s }
                          << QList<bool> { true, false, true };
    // The wrong variant is named as chosen but is not bold, as bold stands for right.
    QTest::newRow("result") << int(vmResults)
                            << QStringList { u"верный ответ"_s, u"выбран"_s, u"верный ответ"_s }
                            << QList<bool> { true, false, true };
    // During testing nothing may give the right answers away, neither by voice nor by weight.
    QTest::newRow("testing") << int(vmTesting) << QStringList { QString(), QString(), QString() }
                             << QList<bool> { false, false, false };
}

void tst_UFrViewTest::rightAndChosenVariantsAreMarkedWithoutColour()
{
    QFETCH(int, mode);
    QFETCH(QStringList, heard);
    QFETCH(QList<bool>, bold);
    TozmTest test;
    addQuestion(test, { 2, 0, 2 }, 1);
    addQuestion(test, { 1, 0 }, 0);
    ShownViewer viewer(TViewMode(mode), test);
    for (int j = 0; j < 3; ++j) {
        QCOMPARE(heardDescription(viewer->variantRadios().at(j)), heard.at(j));
        QCOMPARE(viewer->variantLabels().at(j)->font().bold(), bold.at(j));
    }
    viewer->GoToQuestion(1);
    // In the second question the right variant is also the chosen one, so both words are joined.
    if (mode == vmResults)
        QCOMPARE(heardDescription(viewer->variantRadios().at(0)), u"верный ответ, выбран"_s);
}

void tst_UFrViewTest::longVariantWithoutSpacesWraps()
{
    TozmTest test;
    addQuestion(test, { 1, 0 });
    test.GetQuest(0).SetAnswer(0, QByteArray(600, 'W'));
    ShownViewer viewer(vmView, test);
    QLabel *label = viewer->variantLabels().at(0);
    const QFontMetrics metrics(label->font());
    // The least number of lines by width: 6100 pixels of text in a label of 500 need 6100 / 500 +
    // 1 = 13.
    const int lines = metrics.horizontalAdvance(label->text()) / label->width() + 1;
    QVERIFY2(label->height() >= lines * metrics.height(),
        qPrintable(u"%1 for %2 lines"_s.arg(label->height()).arg(lines)));
    QVERIFY(viewer->variantRadios().at(1)->y() > label->geometry().bottom());
    // Ink on the last line, and none past the label's right edge.
    const QImage image = label->grab().toImage();
    // Looks at the bottom line height of the label. The text is blue because this variant is the
    // best one in view mode; if it had been cut off rather than wrapped, there would be no ink
    // here.
    bool inkOnLastLine = false;
    for (int x = 0; x < image.width(); ++x)
        for (int y = image.height() - metrics.height(); y < image.height(); ++y)
            inkOnLastLine = inkOnLastLine || image.pixelColor(x, y) == QColor(Qt::blue);
    QVERIFY(inkOnLastLine);
}

void tst_UFrViewTest::textsShowAsTyped_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("view") << int(vmView);
    QTest::newRow("testing") << int(vmTesting);
    QTest::newRow("results") << int(vmResults);
}

void tst_UFrViewTest::textsShowAsTyped()
{
    QFETCH(int, mode);
    // Folders of its own keep the font stored by earlier tests out of this one.
    TemporaryUserFolders folders;
    TozmTest test;
    // A QLabel left to detect the format itself would take this for rich text and hide the tags.
    test.setTestName("<b>Test</b>");
    test.setStudName("<b>Vasya</b>");
    TQuest &quest = test.GetQuest(test.AddQuest());
    quest.SetText("<b>?</b>");
    for (const QString &text : MarkupLikeTexts)
        quest.AddAnswer(*toCp1251(text), 1);
    quest.SetChosen(0);
    ShownViewer viewer(TViewMode(mode), test);

    QVERIFY(showsTextAsTyped(viewer->LabelTN));
    // The student's name is not shown when a plain test is viewed.
    if (mode != vmView)
        QVERIFY(showsTextAsTyped(viewer->LStudName));
    // Checked first, as the loop below would pass on an empty list.
    QCOMPARE(viewer->variantLabels().size(), MarkupLikeTexts.size());
    for (const QLabel *label : viewer->variantLabels())
        QVERIFY2(showsTextAsTyped(label), qPrintable(label->text()));
}

// Widgets, focus and grabbing need a full QApplication.
QTEST_MAIN(tst_UFrViewTest)
#include "tst_ufrviewtest.moc"
