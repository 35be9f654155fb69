#include "QuestionMatching.h"

#include <QTest>

// Which question of a test each question of a result is, and which variant each variant is, when
// a test asks the same stem more than once.
class tst_QuestionMatching : public QObject
{
    Q_OBJECT

private:
    // A question of texts and points as given, unanswered, with a picture named by its digest.
    static RecordedQuestion question(const QByteArray &text,
        const QList<std::pair<QByteArray, qint32>> &variants, const QByteArray &picture = {})
    {
        RecordedQuestion made;
        made.text = text;
        made.picture = picture;
        for (const auto &[variant, points] : variants) {
            made.answers.append(variant);
            made.points.append(points);
            made.maxPoints = std::max(made.maxPoints, points);
        }
        return made;
    }

    static QList<int> indices(const QList<std::optional<int>> &paired)
    {
        QList<int> indices;
        for (const std::optional<int> &index : paired)
            indices.append(index.value_or(-1));
        return indices;
    }

private Q_SLOTS:
    void questionsPairByTheirWholeContent_data()
    {
        QTest::addColumn<QList<RecordedQuestion>>("test");
        QTest::addColumn<QList<RecordedQuestion>>("result");
        QTest::addColumn<QList<int>>("testOfResult"); // -1: none

        // Points as the finest mark: two askings of one stem that differ in their points alone.
        const RecordedQuestion firstRight = question("Столица?", { { "Москва", 1 }, { "Париж", 0 } });
        const RecordedQuestion secondRight = question("Столица?", { { "Москва", 0 }, { "Париж", 1 } });
        QTest::newRow("points tell equal stems apart, in order")
            << QList { firstRight, secondRight } << QList { firstRight, secondRight } << QList { 0, 1 };
        QTest::newRow("points tell equal stems apart, shuffled")
            << QList { firstRight, secondRight } << QList { secondRight, firstRight } << QList { 1, 0 };
        RecordedQuestion raised = secondRight;
        raised.points = { 1, 1 };
        // The untouched one takes its own; the raised one the asking left, by everything but points.
        QTest::newRow("points raised on one, shuffled")
            << QList { firstRight, secondRight } << QList { raised, firstRight } << QList { 1, 0 };

        // Equal texts with different variants: known by the set of their variants, in any order.
        const RecordedQuestion earth
            = question("Верно ли?", { { "Земля круглая", 1 }, { "Земля плоская", 0 } });
        const RecordedQuestion water = question("Верно ли?", { { "Вода сухая", 0 }, { "Вода мокрая", 1 } });
        const RecordedQuestion waterReversed
            = question("Верно ли?", { { "Вода мокрая", 1 }, { "Вода сухая", 0 } });
        QTest::newRow("equal texts, variants shuffled")
            << QList { earth, water } << QList { waterReversed, earth } << QList { 1, 0 };

        // The likeness weighing within a group of equal keys: equal texts, every variant set
        // changed, each pairs with the asking that shares most of its variants.
        const RecordedQuestion colours
            = question("Выберите:", { { "красный", 1 }, { "синий", 0 }, { "зелёный", 0 } });
        const RecordedQuestion animals = question("Выберите:", { { "кот", 1 }, { "пёс", 0 }, { "ёж", 0 } });
        const RecordedQuestion animalsChanged
            = question("Выберите:", { { "кот", 1 }, { "пёс", 0 }, { "уж", 0 } });
        const RecordedQuestion coloursChanged
            = question("Выберите:", { { "красный", 1 }, { "жёлтый", 0 }, { "белый", 0 } });
        QTest::newRow("likest first: two shared variants before one")
            << QList { colours, animals } << QList { animalsChanged, coloursChanged } << QList { 1, 0 };
        // Among candidates equally alike the order of the result decides.
        QTest::newRow("equally alike, in order")
            << QList { colours, animals } << QList { coloursChanged, animalsChanged } << QList { 0, 1 };
        // One asking of two left in the result: it pairs with the likest, not the first.
        QTest::newRow("one of two left, the likest")
            << QList { colours, animals } << QList { animalsChanged } << QList { 1 };
        // The picture is part of the key: with the text it pairs before the text alone.
        const RecordedQuestion catPicture = question("Кто это?", { { "кот", 1 }, { "пёс", 0 } }, "cat");
        const RecordedQuestion dogPicture = question("Кто это?", { { "лев", 1 }, { "пёс", 0 } }, "dog");
        const RecordedQuestion catReworded = question("Кто это?", { { "кошка", 1 }, { "пёс", 0 } }, "cat");
        QTest::newRow("text and picture before the text alone")
            << QList { dogPicture, catPicture } << QList { catReworded } << QList { 1 };

        // Levels: a question changed in its text still pairs by its variants and picture.
        const RecordedQuestion reworded = question("Кто это такой?", { { "лев", 1 }, { "пёс", 0 } }, "dog");
        QTest::newRow("text changed, variants and picture kept")
            << QList { catPicture, dogPicture } << QList { reworded, catPicture } << QList { 1, 0 };
        // Each level pairs what the later ones would pair otherwise.
        const RecordedQuestion ab = question("Т", { { "а", 1 }, { "б", 0 } }, "p1");
        const RecordedQuestion cd = question("Т", { { "в", 1 }, { "г", 0 } }, "p2");
        const RecordedQuestion abRepaintedRaised = question("Т", { { "а", 1 }, { "б", 1 } }, "p2");
        QTest::newRow("points and picture changed: by text and variants")
            << QList { ab, cd } << QList { abRepaintedRaised } << QList { 0 };
        const RecordedQuestion xyz = question("Т", { { "х", 1 }, { "у", 0 }, { "з", 0 } }, "p2");
        QTest::newRow("variants changed: by text and picture")
            << QList { ab, xyz } << QList { question("Т", { { "х", 1 }, { "у", 0 } }, "p1") } << QList { 0 };
        const RecordedQuestion cdElsewhere = question("Т2", { { "в", 1 }, { "г", 0 } }, "p2");
        QTest::newRow("text changed: by variants in any order and picture")
            << QList { ab, cdElsewhere } << QList { question("Т2", { { "б", 0 }, { "а", 1 } }, "p1") }
            << QList { 0 };
        QTest::newRow("text and picture changed: by variants alone")
            << QList { ab, cdElsewhere } << QList { question("Т3", { { "а", 1 }, { "б", 0 } }, "p3") }
            << QList { 0 };
        // Variants counted as shared only when their texts are equal, whatever they sort before.
        const RecordedQuestion later = question("Выберите:", { { "я1", 1 }, { "я2", 0 }, { "я3", 0 } });
        QTest::newRow("shared variants counted exactly")
            << QList { later, animals } << QList { animalsChanged } << QList { 1 };
        QTest::newRow("nothing in common")
            << QList { colours } << QList { question("?", { { "!", 1 } }) } << QList { -1 };
    }

    void questionsPairByTheirWholeContent()
    {
        QFETCH(QList<RecordedQuestion>, test);
        QFETCH(QList<RecordedQuestion>, result);
        QFETCH(QList<int>, testOfResult);

        const QuestionPairing pairing = pairQuestions(result, test);
        QCOMPARE(indices(pairing.testOfResult), testOfResult);
        // Each pair both ways.
        for (qsizetype index = 0; index < testOfResult.size(); ++index) {
            if (testOfResult.at(index) >= 0)
                QCOMPARE(pairing.resultOfTest.at(testOfResult.at(index)), std::optional<int>(int(index)));
        }
    }

    void variantsPairByTextAndPoints_data()
    {
        QTest::addColumn<RecordedQuestion>("ours");
        QTest::addColumn<RecordedQuestion>("theirs");
        QTest::addColumn<QList<int>>("theirOfOurs"); // -1: none

        const RecordedQuestion twice = question("Да?", { { "да", 1 }, { "нет", 0 }, { "да", 0 } });
        QTest::newRow("a text given twice, by its points")
            << question("Да?", { { "да", 0 }, { "да", 1 }, { "нет", 0 } }) << twice << QList { 2, 0, 1 };
        QTest::newRow("points changed, by the text in order")
            << question("Да?", { { "да", 5 }, { "нет", 0 } }) << twice << QList { 0, 1 };
        QTest::newRow("a text gone") << question("Да?", { { "может быть", 1 } }) << twice << QList { -1 };
    }

    void variantsPairByTextAndPoints()
    {
        QFETCH(RecordedQuestion, ours);
        QFETCH(RecordedQuestion, theirs);
        QFETCH(QList<int>, theirOfOurs);

        QCOMPARE(indices(pairVariants(ours, theirs)), theirOfOurs);
    }
};

QTEST_GUILESS_MAIN(tst_QuestionMatching)
#include "tst_questionmatching.moc"
