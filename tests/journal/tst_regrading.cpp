/*
 * Grades edited results against the unedited test and checks that regrade() goes by the test's
 * points and texts, not by those the result carries. Question lists from ClassResults are filled
 * into a TozmTest and turned into a ResultRecord by recordOf(); regrade() then takes the result's
 * record first and the test's second. The slots compare the differences it lists and the figures
 * it works out anew with the expected ones. They share no state, so their order does not matter.
 */
#include "ClassResults.h"
#include "Regrading.h"
#include "ResultRecord.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace ClassResults;

// A result graded again against its test, tampered with in the ways a student computer could.
class tst_Regrading : public QObject
{
    Q_OBJECT

private:
    static ResultRecord recordFor(const QString &testName, const QList<Question> &questions)
    {
        TozmTest test;
        fill(test, testName, u"Иванов"_s, questions);
        return recordOf(test);
    }

private Q_SLOTS:
    void tamperedResults_data()
    {
        QTest::addColumn<QString>("testName");
        QTest::addColumn<QList<Question>>("questions");
        QTest::addColumn<QStringList>("differences");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("correct");

        // The test: 2, 3 and 1 points at best; this student earns 2 + 0 + 1 of 6.
        const QList<Question> honest = algebra(0, 0, 1);
        // No question stands where its own stands in the test, so an empty list of differences
        // needs pairing by content, not by position.
        QTest::newRow("untouched, in another order")
            << u"Алгебра"_s << QList<Question> { honest.at(2), honest.at(0), honest.at(1) } << QStringList()
            << 3 << 2;

        QList<Question> raised = honest;
        // Variant 0 is the chosen one and is worth 0 in the test. Believed at 3, it would make the
        // total 2 + 3 + 1 = 6; the score stays 3 because the points come from the test.
        raised[1].variants[0].second = 3;
        QTest::newRow("points raised")
            << u"Алгебра"_s << raised
            << QStringList { u"изменены баллы варианта «6» в вопросе «3 · 3 =»: 3 вместо 0"_s } << 3 << 2;

        QTest::newRow("question removed") << u"Алгебра"_s << QList<Question> { honest.at(0), honest.at(2) }
                                          << QStringList { u"нет вопроса «3 · 3 =»"_s } << 3 << 2;

        QList<Question> questionText = honest;
        // The variants still tie the question to its original, so it is reported as reworded, not
        // as one missing and one extra, and its 2 points count.
        questionText[0].text = u"2 + 2 = ?"_s;
        QTest::newRow("question text changed")
            << u"Алгебра"_s << questionText
            << QStringList { u"изменён текст вопроса «2 + 2 = ?» (в тесте «2 + 2 =»)"_s } << 3 << 2;

        QList<Question> variantText = honest;
        // The chosen variant's text is no longer found in the test, so the choice earns nothing: 0
        // + 0 + 1 = 1 point and one right answer.
        variantText[0].variants[0].first = u"четыре"_s;
        QTest::newRow("chosen variant's text changed")
            << u"Алгебра"_s << variantText
            << QStringList { u"изменён текст варианта «четыре» (в тесте «4») в вопросе «2 + 2 =»"_s } << 1
            << 1;

        QList<Question> extra = honest;
        // The added question claims 10 points for its chosen variant, but only questions of the
        // test enter the figures.
        extra.append({ u"Подарок"_s, { { u"да"_s, 10 } }, 0 });
        QTest::newRow("question added")
            << u"Алгебра"_s << extra << QStringList { u"лишний вопрос «Подарок»"_s } << 3 << 2;

        QList<Question> fewerVariants = honest;
        // The chosen variant is at index 1 and the last one goes, so the index still names the
        // same answer and its point is kept.
        fewerVariants[2].variants.removeLast();
        QTest::newRow("variant removed")
            << u"Алгебра"_s << fewerVariants << QStringList { u"нет варианта «81» в вопросе «Корень из 9»"_s }
            << 3 << 2;

        QTest::newRow("other test name")
            << u"Алгебра 2"_s << honest << QStringList { u"другое название теста: «Алгебра 2»"_s } << 3 << 2;
    }

    void tamperedResults()
    {
        QFETCH(QString, testName);
        QFETCH(QList<Question>, questions);
        QFETCH(QStringList, differences);
        QFETCH(int, score);
        QFETCH(int, correct);

        // A choice of -1 is no answer, so this record is the test as it stands before anyone takes
        // it.
        const ResultRecord test = recordFor(u"Алгебра"_s, algebra(-1, -1, -1));
        const RegradeOutcome outcome = regrade(recordFor(testName, questions), test);
        QCOMPARE(outcome.differences, differences);
        QCOMPARE(outcome.matches(), differences.isEmpty());
        // The count and the best total are the test's in every row, even where the result holds 2
        // or 4 questions.
        QCOMPARE(outcome.figures.questions, 3);
        QCOMPARE(outcome.figures.maxScore, 6);
        QCOMPARE(outcome.figures.score, score);
        QCOMPARE(outcome.figures.correct, correct);
    }

    void equalStemsPairByTheirWholeContent_data()
    {
        QTest::addColumn<QList<Question>>("questions");
        QTest::addColumn<QStringList>("differences");
        QTest::addColumn<int>("score");

        // The student is right about the earth, the water and the cat, wrong about the dog.
        const QList<Question> honest = repeatedStems(0, 1, 0, 0);
        // Equal stems make the stem alone too weak a key: the dog's question now comes before the
        // cat's, so taking the first question with the same stem would pair the dog with the cat.
        QList<Question> shuffled { honest.at(3), honest.at(1), honest.at(2), honest.at(0) };
        for (Question &question : shuffled)
            std::reverse(question.variants.begin(), question.variants.end());
        // With two variants reversed, index 0 becomes 1 and 1 becomes 0, so the student's answers
        // stay the same. An unanswered question keeps its -1.
        for (Question &question : shuffled)
            question.chosen = question.chosen < 0 ? -1 : 1 - question.chosen;
        QTest::newRow("untouched, shuffled") << shuffled << QStringList() << 3;

        QList<Question> raised = shuffled;
        // Question 0 is now the dog's, and its variant 1 is the wrong answer "кот" the student
        // chose. Believed, the raised point would make the score 4.
        raised[0].variants[1].second = 1;
        QTest::newRow("points raised, shuffled")
            << raised
            << QStringList { u"изменены баллы варианта «кот» в вопросе «Что изображено на рисунке?»: 1 вместо 0"_s }
            << 3;

        QList<Question> repainted = shuffled;
        repainted[2].picture = Qt::red;
        QTest::newRow("picture changed")
            << repainted << QStringList { u"изменён рисунок в вопросе «Что изображено на рисунке?»"_s } << 3;

        QList<Question> reworded = shuffled;
        // This is the variant the student did not choose, so the score stays 3.
        reworded[1].variants[1].first = u"Вода влажная"_s;
        QTest::newRow("variant text changed")
            << reworded
            << QStringList { u"изменён текст варианта «Вода влажная» (в тесте «Вода сухая») в вопросе «Выберите верное утверждение:»"_s }
            << 3;
    }

    void equalStemsPairByTheirWholeContent()
    {
        QFETCH(QList<Question>, questions);
        QFETCH(QStringList, differences);
        QFETCH(int, score);

        const ResultRecord test = recordFor(u"Природа"_s, repeatedStems(-1, -1, -1, -1));
        const RegradeOutcome outcome = regrade(recordFor(u"Природа"_s, questions), test);
        QCOMPARE(outcome.differences, differences);
        QCOMPARE(outcome.figures.score, score);
        QCOMPARE(outcome.figures.correct, score);
        QCOMPARE(outcome.figures.maxScore, 4);
    }

    void picturesCompareByTheirPixels_data()
    {
        // A byteOffset of -1 stands for a place counted from the end of the bitmap, as its size is
        // not known here.
        QTest::addColumn<int>("byteOffset");
        QTest::addColumn<char>("byte");
        QTest::addColumn<bool>("changed");

        // The bitmap's file header takes 14 bytes; the info header's resolution fields follow its
        // size, width, height, planes, bit count, compression and image size.
        constexpr int InfoHeader = 14;
        QTest::newRow("horizontal resolution") << InfoHeader + 24 << '\x13' << false;
        QTest::newRow("vertical resolution") << InfoHeader + 28 << '\x13' << false;
        QTest::newRow("important colours") << InfoHeader + 36 << '\x01' << false;
        QTest::newRow("a pixel") << -1 << '\x7f' << true;
    }

    void picturesCompareByTheirPixels()
    {
        QFETCH(int, byteOffset);
        QFETCH(char, byte);
        QFETCH(bool, changed);

        const QList<Question> questions = repeatedStems(0, 1, 0, 0);
        TozmTest result;
        fill(result, u"Природа"_s, u"Иванов"_s, questions);
        BmpPicture &picture = result.GetQuest(2).Picture();
        QByteArray bytes = picture.bmpData();
        // From the end: the last pixel's byte.
        bytes[byteOffset >= 0 ? byteOffset : bytes.size() - 2] = byte;
        QVERIFY(picture.setImageData(bytes));
        // The edited bytes must be kept as they are. Were the header put back to its old values,
        // the rows that expect no difference would pass without testing anything.
        QCOMPARE(picture.bmpData(), bytes);

        const RegradeOutcome outcome = regrade(recordOf(result), recordFor(u"Природа"_s, questions));
        QCOMPARE(outcome.differences,
            changed ? QStringList { u"изменён рисунок в вопросе «Что изображено на рисунке?»"_s }
                    : QStringList());
    }

    void totalsWrapAsTheModelSums()
    {
        // 33,000 questions of 65,535 points: more than a signed 32-bit total holds.
        TozmTest result;
        fill(result, u"Т"_s, u"А"_s, {});
        for (int index = 0; index < 33000; ++index) {
            TQuest &quest = result.GetQuest(result.AddQuest());
            quest.SetText("?");
            quest.AddAnswer("!", 65535);
            quest.SetChosen(0);
        }
        const ResultRecord record = recordOf(result);
        const RegradeOutcome outcome = regrade(record, record);
        QVERIFY(outcome.matches());
        // The sum is 33,000 × 65,535 = 2,162,655,000, above the signed limit of 2,147,483,647. The
        // expected values are taken from the model itself, so both must overflow in the same way.
        QCOMPARE(outcome.figures.maxScore, result.MaxScore());
        QCOMPARE(outcome.figures.score, result.Score());
        QCOMPARE(outcome.figures.correct, 33000);
    }

    void raisedPointsDoNotRaiseTheGrade()
    {
        // The wrong answer "6" claimed to be worth 3: stored 6 of 6, against the test 3 of 6.
        QList<Question> raised = algebra(0, 0, 1);
        raised[1].variants[0].second = 3;
        const ResultRecord result = recordFor(u"Алгебра"_s, raised);
        // The stored figures follow the claimed points, 6 of 6, and give grade 5. Regraded, 3 of 6
        // is a coefficient of 0.5, and 2.5 rounds to the even 2.
        QCOMPARE(result.figures.grade(), 5);
        const RegradeOutcome outcome = regrade(result, recordFor(u"Алгебра"_s, algebra(-1, -1, -1)));
        QCOMPARE(outcome.figures.grade(), 2);
        QVERIFY(!outcome.matches());
    }
};

QTEST_GUILESS_MAIN(tst_Regrading)
#include "tst_regrading.moc"
