/*
 * Checks how a score becomes a coefficient and two five-point grades, and how a result gets its
 * file name. The grade rows pin down rounding, where the two grades follow different rules at
 * exact halves. The file name tests run in a fresh temporary folder each and cover cleaning of
 * names, numbering of taken names and shortening to the file system's limit. Choosing a name
 * creates nothing, so the tests put files, folders and links in place themselves.
 */
#include "Grading.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Leaves an empty file behind; it is closed when the local object goes.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

class tst_Grading : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grades_data();
    void grades();
    void coefficientUsesTheLocaleSeparator();
    void resultFileName_data();
    void resultFileName();
    void resultFileNameCounter();
    void resultFileNameSkipsADanglingLink();
    void longNamesAreShortenedToFit();
};

void tst_Grading::grades_data()
{
    QTest::addColumn<qint32>("score");
    QTest::addColumn<qint32>("maxScore");
    QTest::addColumn<QString>("coefficient");
    QTest::addColumn<int>("summaryGrade");
    QTest::addColumn<int>("statusLineGrade");

    // 1/2 of 5 points is 2.5: the summary grade rounds a half to the even neighbour, 2, and the
    // status line rounds it away from zero, 3. The same split gives 4 and 5 for 9/10, which is
    // 4.5.
    QTest::newRow("1/2") << 1 << 2 << u"0.500"_s << 2 << 3;
    QTest::newRow("1/10") << 1 << 10 << u"0.100"_s << 0 << 1;
    // 1.5 goes to 2 under both rules, since the even neighbour is also the one away from zero.
    QTest::newRow("3/10") << 3 << 10 << u"0.300"_s << 2 << 2;
    QTest::newRow("7/10") << 7 << 10 << u"0.700"_s << 4 << 4;
    QTest::newRow("9/10") << 9 << 10 << u"0.900"_s << 4 << 5;
    QTest::newRow("nothing right") << 0 << 7 << u"0.000"_s << 0 << 0;
    QTest::newRow("all right") << 12 << 12 << u"1.000"_s << 5 << 5;
    // With nothing to earn, the result counts as complete instead of dividing by zero.
    QTest::newRow("no points to get") << 0 << 0 << u"1.000"_s << 5 << 5;
    QTest::newRow("minus one and a half") << -3 << 10 << u"-0.300"_s << -2 << -2;
    // -0.5 becomes 0 for the summary and -1 for the status line.
    QTest::newRow("minus a half") << -1 << 10 << u"-0.100"_s << 0 << -1;
    // 247/2000 is 0.1235, which a double cannot hold exactly. The text must still round it as the
    // decimal half it is, away from zero, to 0.124.
    QTest::newRow("decimal half 0.1235") << 247 << 2000 << u"0.124"_s << 1 << 1;
    QTest::newRow("decimal half 0.0625") << 1 << 16 << u"0.063"_s << 0 << 0;
    QTest::newRow("half a thousandth") << 1 << 2000 << u"0.001"_s << 0 << 0;
    QTest::newRow("minus half a thousandth") << -1 << 2000 << u"-0.001"_s << 0 << 0;
    QTest::newRow("two and a half thousandths") << 5 << 2000 << u"0.003"_s << 0 << 0;
    QTest::newRow("half a thousandth below 1") << 1999 << 2000 << u"1.000"_s << 5 << 5;
    // 0.1234999 must be rounded once: going through four decimals would give 0.1235 first and then
    // 0.124.
    QTest::newRow("just below a half") << 1234999 << 10000000 << u"0.123"_s << 1 << 1;
    // A negative value that rounds to zero is shown without a minus sign.
    QTest::newRow("tiny negative") << -1 << 3000 << u"0.000"_s << 0 << 0;
}

void tst_Grading::grades()
{
    QFETCH(qint32, score);
    QFETCH(qint32, maxScore);
    QTEST(coefficientText(KnowledgeCoef(score, maxScore), QLocale::c()), "coefficient");
    QTEST(FivePointGrade(score, maxScore), "summaryGrade");
    QTEST(statusLineGrade(score, maxScore), "statusLineGrade");
}

void tst_Grading::coefficientUsesTheLocaleSeparator()
{
    QCOMPARE(coefficientText(KnowledgeCoef(1, 2), QLocale(QLocale::Russian, QLocale::Russia)), u"0,500"_s);
    // Thousands are not grouped: 1500.000, where this locale would normally write 1,500.000.
    QCOMPARE(coefficientText(KnowledgeCoef(3000, 2), QLocale(QLocale::English, QLocale::UnitedStates)),
        u"1500.000"_s);
}

void tst_Grading::resultFileName_data()
{
    QTest::addColumn<QString>("directoryEnding");
    QTest::addColumn<QByteArray>("studName");
    QTest::addColumn<QByteArray>("testName");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("initials and slash") << QString() << QByteArray("Petrov P.P.") << QByteArray("Algebra 9/2")
                                        << u"Petrov PP-Algebra 92.ozr"_s;
    // The caller may give the folder with or without a final slash; the path has exactly one
    // either way.
    QTest::newRow("directory with slash") << u"/"_s << QByteArray("A") << QByteArray("B") << u"A-B.ozr"_s;
    QTest::newRow("code page 1251") << QString() << QByteArray("\xC8\xE2\xE0\xED\xEE\xE2 \xC8.")
                                    << QByteArray("\xD2\xE5\xF1\xF2") << u"Иванов И-Тест.ozr"_s;
    // When cleaning leaves both names empty, the hyphen between them still makes a usable file
    // name.
    QTest::newRow("only dots and slashes")
        << QString() << QByteArray("./.") << QByteArray("\\/") << u"-.ozr"_s;
    // Line breaks, tabs and other control characters are dropped, not replaced by blanks.
    QTest::newRow("control characters")
        << QString() << QByteArray("Ivan\r\nov\t") << QByteArray("T\x01") << u"Ivanov-T.ozr"_s;
}

void tst_Grading::resultFileName()
{
    QFETCH(QString, directoryEnding);
    QFETCH(QByteArray, studName);
    QFETCH(QByteArray, testName);
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    QCOMPARE(
        MakeResultFileName(dir.path() + directoryEnding, studName, testName), dir.path() + u'/' + fileName);
}

void tst_Grading::resultFileNameCounter()
{
    QTemporaryDir dir;
    // Both names given below are cleaned away to nothing, so the hyphen is the whole base name and
    // a counter adds "-1", "-2" after it.
    const QString base = dir.path() + u"/-"_s;
    QCOMPARE(MakeResultFileName(dir.path(), "..", "//"), base + u".ozr"_s);
    touch(base + u"-1.ozr"_s);
    // The name without a number is tried first, so a taken "-1" does not matter while it is free.
    QCOMPARE(MakeResultFileName(dir.path(), "..", "//"), base + u".ozr"_s);
    touch(base + u".ozr"_s);
    // Now the plain name and "-1" are both taken, and counting goes on to 2.
    QCOMPARE(MakeResultFileName(dir.path(), "..", "//"), base + u"-2.ozr"_s);
    // A directory of that name could not take the result either.
    QVERIFY(QDir(dir.path()).mkdir(u"--2.ozr"_s));
    QCOMPARE(MakeResultFileName(dir.path(), "..", "//"), base + u"-3.ozr"_s);
    // The function only proposes a name. Until the caller writes the file, another call can give
    // the same one.
    QVERIFY(!QFileInfo::exists(base + u"-3.ozr"_s));
}

// A link whose target is missing is not a free name: writing there would create a file elsewhere.
void tst_Grading::resultFileNameSkipsADanglingLink()
{
    QTemporaryDir dir;
    // An ordinary existence check follows the link and reports nothing there, so the link itself
    // has to be noticed.
    QVERIFY(QFile::link(dir.path() + u"/missing.ozr"_s, dir.path() + u"/Student-Test.ozr"_s));
    QCOMPARE(MakeResultFileName(dir.path(), "Student", "Test"), dir.path() + u"/Student-Test-1.ozr"_s);
}

void tst_Grading::longNamesAreShortenedToFit()
{
    QTemporaryDir dir;
    // 300 letters take 600 bytes, while the checks below allow a file name 255 bytes, not
    // characters.
    const QByteArray longCyrillic(300, '\xE6'); // ж, two bytes in UTF-8
    const QByteArray shortName("Ivanov");
    for (const auto &[student, test] : { std::pair { longCyrillic, longCyrillic },
             std::pair { shortName, longCyrillic }, std::pair { longCyrillic, shortName } }) {
        const QString path = MakeResultFileName(dir.path(), student, test);
        const QString name = QFileInfo(path).fileName();
        QVERIFY(name.toUtf8().size() <= 255);
        QVERIFY(name.endsWith(u".ozr"_s));
        // Only the long part is cut: a short name stays whole on either side of the hyphen, and
        // the cut falls between letters, not inside a two-byte one.
        if (student == shortName)
            QVERIFY(name.startsWith(u"Ivanov-жжж"_s));
        if (test == shortName)
            QVERIFY(name.endsWith(u"жжж-Ivanov.ozr"_s));
        // Actually writing the file proves that the name is accepted, and it makes the name taken
        // for the next call.
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.commit());
        // The counter has to fit into the limit too, so a numbered name may need a shorter base
        // than the first one did.
        const QString next = QFileInfo(MakeResultFileName(dir.path(), student, test)).fileName();
        QVERIFY(next.toUtf8().size() <= 255);
        QVERIFY(next.endsWith(u"-1.ozr"_s));
    }
}

QTEST_GUILESS_MAIN(tst_Grading)
#include "tst_grading.moc"
