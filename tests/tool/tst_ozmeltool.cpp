/*
 * Tests the build, dump and grade commands of the tool as a user meets them: by exit code,
 * standard output, standard error and the files left behind. Most tests describe a result as JSON,
 * turn it into a file with build() and then run the command in question on it, so a fault in the
 * build command shows up in many tests at once. The codes checked are 1 for a file that cannot be
 * opened, 2 for wrong usage or unusable JSON, 3 for a failed write, 4 for a partly loaded file and
 * 5 for an unknown format. Full devices and named pipes tie the tests to Linux.
 */
#include "FullDisk.h"
#include "ToolRun.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The sides differ, 4 by 3, so swapped dimensions would show, and yellow turns into cyan when red
// and blue are swapped. The image goes in as PNG although its JSON key is "bmp", which makes the
// tool convert it.
QString pngBase64()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

QJsonObject answer(const QString &text, int points)
{
    return { { u"text"_s, text }, { u"points"_s, points } };
}

// A result of three questions: one right, one wrong, one unanswered; 5 of 9 points.
QJsonObject sampleResult(const QString &student = u"Иванов И.И."_s)
{
    // The line break inside the text is CRLF and must come back from the file unchanged.
    const QJsonObject first { { u"text"_s, u"Сколько будет\r\n2 + 2?"_s },
        { u"answers"_s, QJsonArray { answer(u"4"_s, 5), answer(u"5"_s, 0) } }, { u"chosen"_s, 0 },
        { u"spareIndex"_s, 1 }, { u"picture"_s, QJsonObject { { u"bmp"_s, pngBase64() } } } };
    // The chosen variant carries 65535 points, the most the tool accepts. As it is also the
    // highest in the question, the totals count this answer as correct.
    const QJsonObject second { { u"text"_s, u"Столица?"_s },
        { u"answers"_s, QJsonArray { answer(u"Москва"_s, 3), answer(u"Тверь"_s, 65535) } },
        { u"chosen"_s, 1 } };
    // With neither "chosen" nor "picture" given, the dump must show -1 and null for them.
    const QJsonObject third { { u"text"_s, u"Пропущен"_s },
        { u"answers"_s, QJsonArray { answer(u"да"_s, 1) } } };
    // The student's name is what makes this a result: with an empty one the grade command takes
    // the file for a test.
    return { { u"testName"_s, u"Алгебра 9/2"_s }, { u"studName"_s, student },
        { u"questions"_s, QJsonArray { first, second, third } } };
}

// The Qt Test macros leave a function with a plain return, so this helper has to stay void. A
// failure marks the running test as failed but returns only from here, and the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads the same as an empty one, so a test that compares two files
// needs to know that one of them has content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the JSON into `output` with the tool, failing the test when that does not succeed.
void build(const QTemporaryDir &dir, const QJsonObject &json, const QString &output, bool stream = false)
{
    // Each call overwrites input.json in the given folder. A test that wants its own JSON under
    // that name must write it after its last build().
    const QString jsonPath = dir.filePath(u"input.json"_s);
    writeFile(jsonPath, QJsonDocument(json).toJson());
    QStringList arguments { u"build"_s };
    if (stream)
        arguments << u"--stream"_s;
    const ToolRun run = runTool(arguments << jsonPath << output);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
}

// Output that is not a JSON object gives an empty object, in which lookups yield defaults instead
// of failing.
QJsonObject dumped(const ToolRun &run)
{
    return QJsonDocument::fromJson(run.out).object();
}

} // namespace

// Qt Test pairs a slot with the one of the same name plus _data, which supplies its rows, so the
// two must be renamed together.
class tst_OzmelTool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildThenDumpKeepsEveryField_data();
    void buildThenDumpKeepsEveryField();
    void dumpGivesTheNearestCoefficient();
    void dumpReportsWhatTheLoadLeft();
    void dumpFailures_data();
    void dumpFailures();
    void buildRefusesWhatCannotBeStored_data();
    void buildRefusesWhatCannotBeStored();
    void gradePrintsOneRowPerFile();
    void gradeShowsFormulasAsText();
    void spareIndexOfAQuestionWithoutVariantsIsKept();
    void unwritableOutputFails_data();
    void unwritableOutputFails();
    void gradeAgainstTestMarksWhatDiffers();
    void informationOptions_data();
    void informationOptions();
    void dashIsTheStandardStreams_data();
    void dashIsTheStandardStreams();
    void errorsGiveTheSystemsReason_data();
    void errorsGiveTheSystemsReason();
    void buildOnAFullDiskKeepsTheEarlierFile_data();
    void buildOnAFullDiskKeepsTheEarlierFile();
    void namedPipeIsWrittenThroughNotReplaced_data();
    void namedPipeIsWrittenThroughNotReplaced();
};

void tst_OzmelTool::buildThenDumpKeepsEveryField_data()
{
    QTest::addColumn<bool>("stream");
    QTest::newRow("file") << false;
    QTest::newRow("stream") << true;
}

// The same form is used for writing and reading, because a file in the file form is refused when
// read as a stream. The test goes from JSON to a file, back to JSON, and to a second file.
void tst_OzmelTool::buildThenDumpKeepsEveryField()
{
    QFETCH(bool, stream);
    QTemporaryDir dir;
    const QString output = dir.filePath(u"result.ozr"_s);
    build(dir, sampleResult(), output, stream);
    const ToolRun run = runTool(
        stream ? QStringList { u"dump"_s, u"--stream"_s, output } : QStringList { u"dump"_s, output });
    QCOMPARE(run.exitCode, 0);
    const QJsonObject json = dumped(run);

    QCOMPARE(json[u"testName"_s].toString(), u"Алгебра 9/2"_s);
    QCOMPARE(json[u"studName"_s].toString(), u"Иванов И.И."_s);
    const QJsonArray quests = json[u"questions"_s].toArray();
    QCOMPARE(quests.size(), 3);
    const QJsonObject first = quests[0].toObject();
    QCOMPARE(first[u"text"_s].toString(), u"Сколько будет\r\n2 + 2?"_s);
    QCOMPARE(first[u"chosen"_s].toInt(), 0);
    QCOMPARE(first[u"spareIndex"_s].toInt(), 1);
    // The input gave no width or height; the tool took them from the image.
    const QJsonObject picture = first[u"picture"_s].toObject();
    QCOMPARE(picture[u"width"_s].toInt(), 4);
    QCOMPARE(picture[u"height"_s].toInt(), 3);
    const QByteArray bmp = QByteArray::fromBase64(picture[u"bmp"_s].toString().toLatin1());
    QVERIFY(bmp.startsWith("BM"));
    // Pixel (3, 2) is the last one of a 4 by 3 image, so it comes out right only if the row length
    // and the row order do too.
    QCOMPARE(QImage::fromData(bmp).pixelColor(3, 2), QColor(Qt::yellow));
    const QJsonObject second = quests[1].toObject();
    QCOMPARE(second[u"answers"_s].toArray()[1].toObject(), answer(u"Тверь"_s, 65535));
    QCOMPARE(second[u"chosen"_s].toInt(), 1);
    QCOMPARE(quests[2].toObject()[u"chosen"_s].toInt(), -1);
    QVERIFY(quests[2].toObject()[u"picture"_s].isNull());

    // The unanswered question still adds its best variant to the maximum: 5 + 65535 + 1 = 65541,
    // against a score of 65540. Two of three questions are answered and both count as correct.
    const QJsonObject totals = json[u"totals"_s].toObject();
    QCOMPARE(totals[u"questions"_s].toInt(), 3);
    QCOMPARE(totals[u"answered"_s].toInt(), 2);
    QCOMPARE(totals[u"correct"_s].toInt(), 2);
    QCOMPARE(totals[u"score"_s].toInt(), 5 + 65535);
    QCOMPARE(totals[u"maxScore"_s].toInt(), 5 + 65535 + 1);
    QCOMPARE(totals[u"coefficient"_s].toDouble(), 65540.0 / 65541.0);
    QCOMPARE(totals[u"grade"_s].toInt(), 5);

    // Building from the dump gives the same bytes: the stored picture is kept as it was.
    const QString again = dir.filePath(u"again.ozr"_s);
    // The dump goes back as it is, with the totals and the picture's width and height still in it,
    // so build has to accept what dump adds.
    build(dir, json, again, stream);
    QCOMPARE(readFile(again), readFile(output));
}

// The coefficient is the score divided by the maximum, and its text in the JSON must read back as
// exactly the double that plain division gives.
void tst_OzmelTool::dumpGivesTheNearestCoefficient()
{
    // 569 / 15241 is a ratio whose extended-precision quotient, narrowed, misses the nearest double.
    QTemporaryDir dir;
    const QString output = dir.filePath(u"result.ozr"_s);
    // The second variant is chosen, so the score is 569 and the maximum is the best variant's
    // 15241, a coefficient of about 0.0373.
    const QJsonObject quest { { u"answers"_s, QJsonArray { answer(u"a"_s, 15241), answer(u"b"_s, 569) } },
        { u"chosen"_s, 1 } };
    build(dir, QJsonObject { { u"questions"_s, QJsonArray { quest } } }, output);
    const ToolRun run = runTool({ u"dump"_s, output });
    QCOMPARE(run.exitCode, 0);
    const double coefficient = dumped(run)[u"totals"_s].toObject()[u"coefficient"_s].toDouble();
    // QCOMPARE would allow a few units in the last place.
    QVERIFY2(coefficient == 569.0 / 15241.0, qPrintable(QString::number(coefficient, 'g', 17)));
}

// A damaged end must not cost the user the whole file: the tool prints the questions it could load
// and reports the rest by its message and exit code 4.
void tst_OzmelTool::dumpReportsWhatTheLoadLeft()
{
    QTemporaryDir dir;
    const QString output = dir.filePath(u"cut.ozr"_s);
    build(dir, sampleResult(), output);
    // Only the last three bytes go, so all three questions, including the text of the last, are
    // still there to be dumped.
    writeFile(output, readFile(output).chopped(3));
    const ToolRun run = runTool({ u"dump"_s, output });
    QCOMPARE(run.exitCode, 4);
    QCOMPARE(run.err, u"ozmel-tool: %1: Не могу загрузить тест\n"_s.arg(output));
    const QJsonObject json = dumped(run);
    QCOMPARE(json[u"questions"_s].toArray().size(), 3);
    QCOMPARE(json[u"questions"_s].toArray()[2].toObject()[u"text"_s].toString(), u"Пропущен"_s);
    QCOMPARE(json[u"totals"_s].toObject()[u"questions"_s].toInt(), 3);
}

void tst_OzmelTool::dumpFailures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // The paths are not known until the test runs, so the rows write @file for a file that exists
    // and @missing for one that does not. The test puts the real paths into both the arguments and
    // the message.
    QTest::newRow("file form read as stream") << QStringList { u"dump"_s, u"--stream"_s,
        u"@file"_s } << 5 << u"ozmel-tool: @file: Несовместимая версия формата файла или файл повреждён"_s;
    QTest::newRow("missing file") << QStringList { u"dump"_s, u"@missing"_s } << 1
                                  << u"ozmel-tool: @missing: No such file or directory\n"_s;
    QTest::newRow("no arguments") << QStringList {} << 2 << u"Usage:"_s;
    QTest::newRow("no file") << QStringList { u"dump"_s } << 2 << u"ozmel-tool: dump needs a FILE\nUsage:"_s;
    QTest::newRow("two files") << QStringList { u"dump"_s, u"@file"_s, u"@missing"_s } << 2
                               << u"ozmel-tool: Extra argument: @missing\nUsage:"_s;
    QTest::newRow("third file to build") << QStringList { u"build"_s, u"@file"_s, u"@file"_s, u"@missing"_s }
                                         << 2 << u"ozmel-tool: Extra argument: @missing\nUsage:"_s;
    QTest::newRow("unknown command") << QStringList { u"show"_s, u"@file"_s } << 2
                                     << u"ozmel-tool: Unknown command: show\nUsage:"_s;
    QTest::newRow("unknown option") << QStringList { u"--bogus"_s } << 2
                                    << u"ozmel-tool: Unknown option: --bogus\nUsage:"_s;
    QTest::newRow("unknown option of a command") << QStringList { u"dump"_s, u"--all"_s, u"@file"_s } << 2
                                                 << u"ozmel-tool: Unknown option: --all\nUsage:"_s;
    QTest::newRow("grade without files")
        << QStringList { u"grade"_s } << 2 << u"ozmel-tool: grade needs at least one result file\nUsage:"_s;
    QTest::newRow("grade with an unknown option") << QStringList { u"grade"_s, u"--csv"_s, u"@file"_s } << 2
                                                  << u"ozmel-tool: Unknown option: --csv\nUsage:"_s;
    QTest::newRow("grade --test without its test")
        << QStringList { u"grade"_s, u"--test"_s } << 2 << u"ozmel-tool: --test needs a TEST\nUsage:"_s;
}

// The message is compared as a prefix, since after a usage error the usage text follows it.
void tst_OzmelTool::dumpFailures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"test.ozt"_s);
    build(dir, sampleResult(), file);
    const QString missing = dir.filePath(u"missing.ozt"_s);
    // QFETCH made a local copy of the row, so replacing the placeholders leaves the table as it
    // was.
    arguments.replaceInStrings(u"@file"_s, file);
    arguments.replaceInStrings(u"@missing"_s, missing);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, exitCode);
    message.replace(u"@missing"_s, missing).replace(u"@file"_s, file);
    QVERIFY2(run.err.startsWith(message), qPrintable(run.err));
}

// Each sample-based row spoils one value of a result that otherwise builds, and expects the
// message to name its place by path, such as questions[1].answers[0].text, with indexes from 0.
void tst_OzmelTool::buildRefusesWhatCannotBeStored_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    QJsonObject chinese = sampleResult();
    // Qt's JSON containers hand out copies, so a changed question has to be put back into its
    // array and the array back into the object, or the change is lost.
    QJsonArray quests = chinese[u"questions"_s].toArray();
    QJsonObject quest = quests[1].toObject();
    quest[u"answers"_s] = QJsonArray { answer(u"北京"_s, 1) };
    quests[1] = quest;
    chinese[u"questions"_s] = quests;
    QTest::newRow("text outside code page 1251")
        << QJsonDocument(chinese).toJson() << u"questions[1].answers[0].text: \"北京\""_s;

    QJsonObject fraction = sampleResult();
    quests = fraction[u"questions"_s].toArray();
    quest = quests[0].toObject();
    // 0.5 lies between the valid indexes 0 and 1, so the only reason to refuse it is that it is
    // not whole.
    quest[u"chosen"_s] = 0.5;
    quests[0] = quest;
    fraction[u"questions"_s] = quests;
    QTest::newRow("fractional index") << QJsonDocument(fraction).toJson() << u"questions[0].chosen"_s;

    QJsonObject badPicture = sampleResult();
    quests = badPicture[u"questions"_s].toArray();
    quest = quests[0].toObject();
    // The Base64 itself is valid; it is the decoded bytes that are no picture.
    quest[u"picture"_s]
        = QJsonObject { { u"bmp"_s, QString::fromLatin1(QByteArray("no image").toBase64()) } };
    quests[0] = quest;
    badPicture[u"questions"_s] = quests;
    QTest::newRow("picture that is no image")
        << QJsonDocument(badPicture).toJson() << u"questions[0].picture.bmp"_s;

    // Numbers the file would store as other numbers.
    const auto withSecond = [](const QString &key, const QJsonValue &value) {
        // Changes one number in the second question: "points" goes to its second variant, any
        // other key to the question itself.
        QJsonObject json = sampleResult();
        QJsonArray list = json[u"questions"_s].toArray();
        QJsonObject second = list[1].toObject();
        if (key == u"points"_s)
            second[u"answers"_s] = QJsonArray { answer(u"Москва"_s, 3), answer(u"Тверь"_s, value.toInt()) };
        else
            second[key] = value;
        list[1] = second;
        json[u"questions"_s] = list;
        return QJsonDocument(json).toJson();
    };
    // Cut to 16 bits, 70000 would be stored as 4464 (70000 - 65536), and the -1 of the next row as
    // 65535.
    QTest::newRow("points above 16 bits") << withSecond(u"points"_s,
        70000) << u"questions[1].answers[1].points: a whole number from 0 to 65535 is expected"_s;
    QTest::newRow("negative points") << withSecond(u"points"_s, -1)
                                     << u"questions[1].answers[1].points: a whole number from 0 to 65535"_s;
    // The question has two variants, so valid indexes are 0 and 1, with -1 for none chosen; 2 and
    // -2 are the nearest values outside.
    QTest::newRow("chosen past the variants")
        << withSecond(u"chosen"_s, 2) << u"questions[1].chosen: a whole number from -1 to 1 is expected"_s;
    QTest::newRow("chosen below -1") << withSecond(u"chosen"_s, -2) << u"questions[1].chosen: "_s;
    QTest::newRow("spare index past the variants")
        << withSecond(u"spareIndex"_s, 2) << u"questions[1].spareIndex: a whole number from -1 to 1"_s;

    QTest::newRow("not JSON") << QByteArray("{\"testName\": ") << QString();
    QTest::newRow("questions not a list") << QByteArray("{\"questions\": 3}") << u"questions: "_s;
}

void tst_OzmelTool::buildRefusesWhatCannotBeStored()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString jsonPath = dir.filePath(u"input.json"_s);
    writeFile(jsonPath, json);
    const QString output = dir.filePath(u"out.ozt"_s);
    // Both forms are tried on the same output path. That works because a refused build must leave
    // no file, which is checked at the end of each pass.
    for (const QStringList &form : { QStringList {}, QStringList { u"--stream"_s } }) {
        const ToolRun run = runTool(QStringList { u"build"_s } + form + QStringList { jsonPath, output });
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(output));
    }
}

// Five files go in and four rows come out: two good results, a damaged file and a missing one. The
// test among them is only reported, and a bad file does not stop the files after it.
void tst_OzmelTool::gradePrintsOneRowPerFile()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first.ozr"_s);
    const QString second = dir.filePath(u"second.ozr"_s);
    const QString damaged = dir.filePath(u"damaged.ozr"_s);
    build(dir, sampleResult(), first);
    QJsonObject halves = sampleResult(u"Petrov, \"P\""_s);
    QJsonArray quests;
    // One right answer and one wrong, at one point each, give 1 of 2: coefficient 0.500 and grade
    // 2.
    quests.append(QJsonObject {
        { u"answers"_s, QJsonArray { answer(u"a"_s, 1), answer(u"b"_s, 0) } }, { u"chosen"_s, 0 } });
    quests.append(QJsonObject {
        { u"answers"_s, QJsonArray { answer(u"a"_s, 1), answer(u"b"_s, 0) } }, { u"chosen"_s, 1 } });
    halves[u"questions"_s] = quests;
    build(dir, halves, second);
    writeFile(damaged, "not a result");
    // A test among the results names no one tested: it is no result and gets no row.
    const QString test = dir.filePath(u"test.ozr"_s);
    build(dir, sampleResult(QString()), test);

    const QString missing = dir.filePath(u"missing.ozr"_s);

    const ToolRun run = runTool({ u"grade"_s, first, test, second, damaged, missing });
    // The code is 1, as for a missing file alone, although the damaged file among the arguments
    // would give 5 in a dump.
    QCOMPARE(run.exitCode, 1);
    // Every file that gives no figures is named on standard error with the reason.
    QCOMPARE(run.err,
        u"ozmel-tool: "_s + test + u": это файл теста, а не результат: в нём нет имени тестируемого\n"_s
            + u"ozmel-tool: "_s + damaged + u": Несовместимая версия формата файла или файл повреждён\n"_s
            + u"ozmel-tool: "_s + missing + u": No such file or directory\n"_s);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    // "Wrong" counts what is not correct, the unanswered question included: 3 - 2 = 1. The
    // coefficient 65540 / 65541 rounds to 1.000. A name with a comma or quotes is quoted with its
    // quotes doubled, and a file without figures keeps the student and test columns empty and puts
    // the reason after them.
    QCOMPARE(lines,
        (QStringList {
            u"file,student,test,questions,correct,wrong,score,max score,coefficient,grade"_s,
            first + u",Иванов И.И.,Алгебра 9/2,3,2,1,65540,65541,1.000,5"_s,
            second + u",\"Petrov, \"\"P\"\"\",Алгебра 9/2,2,1,1,1,2,0.500,2"_s,
            damaged + u",,,Несовместимая версия формата файла или файл повреждён"_s,
            missing + u",,,"_s + missing + u": No such file or directory"_s,
        }));
}

// Names come from student computers: a spreadsheet opening the output must not run one as a formula.
void tst_OzmelTool::gradeShowsFormulasAsText()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"result.ozr"_s);
    QJsonObject result = sampleResult(u"=HYPERLINK(\"x\",1)"_s);
    result[u"testName"_s] = u"@Алгебра"_s;
    build(dir, result, file);
    const ToolRun run = runTool({ u"grade"_s, file });
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Index 1 is the first row after the header. A field beginning with = or @ gets an apostrophe
    // in front, so a spreadsheet takes it as text, and is then quoted.
    QCOMPARE(QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts).value(1),
        file + u",\"'=HYPERLINK(\"\"x\"\",1)\",\"'@Алгебра\",3,2,1,65540,65541,1.000,5"_s);
}

void tst_OzmelTool::spareIndexOfAQuestionWithoutVariantsIsKept()
{
    // A new question has spare index 0 even without variants, and its dump must build again.
    QTemporaryDir dir;
    const QString output = dir.filePath(u"empty.ozt"_s);
    // Elsewhere the highest index allowed is the number of variants less one, which would be -1
    // here, so 0 has to be let through as a special case.
    const QJsonObject quest { { u"text"_s, u"Без вариантов"_s }, { u"spareIndex"_s, 0 },
        { u"chosen"_s, -1 } };
    build(dir, QJsonObject { { u"questions"_s, QJsonArray { quest } } }, output);
    const ToolRun run = runTool({ u"dump"_s, output });
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(dumped(run)[u"questions"_s].toArray()[0].toObject()[u"spareIndex"_s].toInt(), 0);
}

void tst_OzmelTool::unwritableOutputFails_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("dump") << u"dump"_s;
    QTest::newRow("grade") << u"grade"_s;
}

// Results are worth nothing if they were not written: a failed write to standard output must end
// with 3 and the system's reason, not with 0.
void tst_OzmelTool::unwritableOutputFails()
{
    QFETCH(QString, command);
    QTemporaryDir dir;
    const QString file = dir.filePath(u"result.ozr"_s);
    build(dir, sampleResult(), file);

    QProcess process;
    // /dev/full opens normally and fails writes with "No space left on device". The redirection
    // must be set before the start, and runTool() has no way to ask for it, hence the separate
    // QProcess.
    process.setStandardOutputFile(u"/dev/full"_s);
    process.start(QStringLiteral(OZMEL_TOOL), { command, file });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 3);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()),
        u"ozmel-tool: standard output: No space left on device\n"_s);
}

// With --test each result is compared with the original test and graded again by the test's
// points. Differences are reported in the row and do not change the exit code, which stays 0.
void tst_OzmelTool::gradeAgainstTestMarksWhatDiffers()
{
    // The right variant is always the first and worth 2 points. A nonzero wrongPoints stands for a
    // result file in which the wrong variant's points were raised.
    const auto question = [](const QString &text, int wrongPoints, int chosen) {
        return QJsonObject { { u"text"_s, text },
            { u"answers"_s, QJsonArray { answer(u"верно"_s, 2), answer(u"неверно"_s, wrongPoints) } },
            { u"chosen"_s, chosen } };
    };
    const auto result = [](const QJsonArray &questions) {
        return QJsonObject { { u"testName"_s, u"Т"_s }, { u"studName"_s, u"Иванов"_s },
            { u"questions"_s, questions } };
    };
    QTemporaryDir dir;
    const QString test = dir.filePath(u"test.ozt"_s);
    const QString honest = dir.filePath(u"honest.ozr"_s);
    const QString raised = dir.filePath(u"raised.ozr"_s);
    const QString shortened = dir.filePath(u"shortened.ozr"_s);
    build(dir, result({ question(u"Первый"_s, 0, -1), question(u"Второй"_s, 0, -1) }), test);
    // The questions come in another order than in the test and the row still says "yes", so they
    // are matched by text and not by position. One right and one wrong answer give 2 of 4.
    build(dir, result({ question(u"Второй"_s, 0, 1), question(u"Первый"_s, 0, 0) }), honest);
    // The wrong variant is chosen and made worth 2, so the file's own figures are 4 of 4 and grade
    // 5. By the test's points the same answers give 2 and grade 2.
    build(dir, result({ question(u"Первый"_s, 0, 0), question(u"Второй"_s, 2, 1) }), raised);
    // Leaving a question out raises the result's own figures to 2 of 2 and grade 5. Graded again,
    // the score is still 2 but the missing question counts against it, and the grade falls to 2.
    build(dir, result({ question(u"Первый"_s, 0, 0) }), shortened);

    const ToolRun run = runTool({ u"grade"_s, u"--test"_s, test, honest, raised, shortened });
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines,
        (QStringList {
            u"file,student,test,questions,correct,wrong,score,max score,coefficient,grade,"
            u"matches,regraded score,regraded grade,differences"_s,
            honest + u",Иванов,Т,2,1,1,2,4,0.500,2,yes,2,2,"_s,
            raised
                + u",Иванов,Т,2,2,0,4,4,1.000,5,no,2,2,"
                  u"изменены баллы варианта «неверно» в вопросе «Второй»: 2 вместо 0"_s,
            shortened + u",Иванов,Т,1,1,0,2,2,1.000,5,no,2,2,нет вопроса «Второй»"_s,
        }));

    // Without the test there is nothing to compare with, so not even the header is printed.
    const ToolRun missingTest = runTool({ u"grade"_s, u"--test"_s, dir.filePath(u"none.ozt"_s), honest });
    QCOMPARE(missingTest.exitCode, 1);
    QVERIFY(missingTest.out.isEmpty());
}

void tst_OzmelTool::informationOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    const QString usage = u"Usage:\n"_s;
    QTest::newRow("help") << QStringList { u"--help"_s } << usage;
    QTest::newRow("short help") << QStringList { u"-h"_s } << usage;
    // --help wins over the command before it: no complaint about the missing FILE may appear.
    QTest::newRow("help after a command") << QStringList { u"dump"_s, u"--help"_s } << usage;
    QTest::newRow("version") << QStringList { u"--version"_s }
                             << u"ozmel-tool %1\n"_s.arg(QStringLiteral(OZMEL_VERSION));
}

// Printed on standard output with exit status 0, so that `ozmel-tool --help | less` works.
void tst_OzmelTool::informationOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    const QString out = QString::fromUtf8(run.out);
    // For help only the start and one command's line are checked, so the rest of the usage text
    // can change freely; the version line is compared whole.
    if (output == u"Usage:\n"_s)
        QVERIFY2(out.startsWith(output) && out.contains(u"ozmel-tool build [--stream] JSON OUT"_s),
            qPrintable(out));
    else
        QCOMPARE(out, output);
}

void tst_OzmelTool::dashIsTheStandardStreams_data()
{
    QTest::addColumn<bool>("stream");
    QTest::newRow("file form") << false;
    QTest::newRow("stream form") << true;
}

// A dash in place of a file name means standard input or output, depending on its position. Both
// forms must give the same bytes that way as through named files.
void tst_OzmelTool::dashIsTheStandardStreams()
{
    QFETCH(bool, stream);
    const QStringList form = stream ? QStringList { u"--stream"_s } : QStringList {};
    QTemporaryDir dir;
    const QString file = dir.filePath(u"result.ozr"_s);
    build(dir, sampleResult(), file, stream);
    // This is the same text that build() wrote to input.json, so the two outputs can be compared
    // byte for byte.
    const QByteArray json = QJsonDocument(sampleResult()).toJson();

    // The JSON from standard input, the test to standard output: the same bytes as the file.
    const ToolRun built
        = runTool(QStringList { u"build"_s } + form + QStringList { u"-"_s, u"-"_s }, json, dir.path());
    QVERIFY2(built.exitCode == 0, qPrintable(built.err));
    QCOMPARE(built.out, readFile(file));
    // The tool ran in this folder, so a dash taken for a file name would have left a file called
    // "-" here.
    QVERIFY(!QFile::exists(dir.filePath(u"-"_s)));

    const ToolRun fromFile = runTool(QStringList { u"dump"_s } + form + QStringList { file });
    const ToolRun fromInput
        = runTool(QStringList { u"dump"_s } + form + QStringList { u"-"_s }, built.out, dir.path());
    QVERIFY2(fromInput.exitCode == 0, qPrintable(fromInput.err));
    QCOMPARE(fromInput.out, fromFile.out);
    QCOMPARE(dumped(fromInput)[u"studName"_s].toString(), u"Иванов И.И."_s);
}

// @missing is a path that does not exist and @dir the test's temporary folder; the test fills in
// both.
void tst_OzmelTool::errorsGiveTheSystemsReason_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString missing = u"ozmel-tool: @missing: No such file or directory\n"_s;
    QTest::newRow("missing JSON") << QStringList { u"build"_s, u"@missing"_s, u"@dir/out.ozt"_s }
                                  << QByteArray() << 1 << missing;
    // The input {} is a valid empty test, which leaves the output as the only thing that can fail.
    // A file that cannot be opened for writing gives 1, not the 3 of a failed write.
    QTest::newRow("output in a missing folder")
        << QStringList { u"build"_s, u"-"_s, u"@missing/out.ozt"_s } << QByteArray("{}") << 1
        << u"ozmel-tool: @missing/out.ozt: No such file or directory\n"_s;
    QTest::newRow("JSON on standard input not an object")
        << QStringList { u"build"_s, u"-"_s, u"@dir/out.ozt"_s } << QByteArray("[]") << 2
        << u"ozmel-tool: standard input: a test object is expected\n"_s;
    QTest::newRow("standard input not a test")
        << QStringList { u"dump"_s, u"-"_s } << QByteArray("x") << 5
        << u"ozmel-tool: standard input: Несовместимая версия формата файла или файл повреждён\n"_s;
    // The result file is missing too, but only one message is expected: grading stops at the test
    // before any result is read.
    QTest::newRow("grade against a missing test") << QStringList { u"grade"_s, u"--test"_s, u"@missing"_s,
        u"@missing"_s } << QByteArray() << 1 << missing;
}

void tst_OzmelTool::errorsGiveTheSystemsReason()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString missing = dir.filePath(u"missing"_s);
    arguments.replaceInStrings(u"@missing"_s, missing);
    arguments.replaceInStrings(u"@dir"_s, dir.path());
    const ToolRun run = runTool(arguments, input);
    QCOMPARE(run.exitCode, exitCode);
    // Standard error is compared whole, so a second message or a usage text after the reason fails
    // the test.
    QCOMPARE(run.err, message.replace(u"@missing"_s, missing));
}

void tst_OzmelTool::buildOnAFullDiskKeepsTheEarlierFile_data()
{
    QTest::addColumn<bool>("stream");
    QTest::addColumn<bool>("fullFileSystem");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file, size limit") << false << false << u"File too large"_s;
    QTest::newRow("stream, size limit") << true << false << u"File too large"_s;
    // This row needs a file system of its own to fill up, and is skipped with the reason when that
    // cannot be mounted.
    QTest::newRow("file, full file system") << false << true << u"No space left on device"_s;
}

// A build that fails halfway must leave the file from the earlier build as it was, neither
// shortened nor removed.
void tst_OzmelTool::buildOnAFullDiskKeepsTheEarlierFile()
{
    QFETCH(bool, stream);
    QFETCH(bool, fullFileSystem);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const FullFileSystem disk;
    if (fullFileSystem && !disk.isMounted())
        QSKIP(qPrintable(disk.refusal()));
    const QString output = fullFileSystem ? disk.filePath(u"test.ozt"_s) : dir.filePath(u"test.ozt"_s);
    // The earlier file has to be built before the disk is filled or the limit set, or there would
    // be nothing to keep.
    build(dir, QJsonObject { { u"testName"_s, u"Прежний"_s } }, output, stream);
    const QByteArray earlier = readFile(output);
    // Written after build(), which uses the same name for its own input. It stays in the ordinary
    // folder, so a full disk affects the output alone.
    const QString jsonPath = dir.filePath(u"input.json"_s);
    writeFile(jsonPath, QJsonDocument(sampleResult()).toJson());
    const QStringList arguments = stream ? QStringList { u"build"_s, u"--stream"_s, jsonPath, output }
                                         : QStringList { u"build"_s, jsonPath, output };

    ToolRun run;
    if (fullFileSystem) {
        QVERIFY(disk.fill());
        run = runTool(arguments);
    } else {
        // The limit object lives until the end of this block, so it covers the tool's run and not
        // the checks after it.
        const FileSizeLimit limit(64);
        run = runTool(arguments);
    }
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.err, u"ozmel-tool: %1: %2\n"_s.arg(output, reason));
    QCOMPARE(readFile(output), earlier);
}

void tst_OzmelTool::namedPipeIsWrittenThroughNotReplaced_data()
{
    QTest::addColumn<QStringList>("arguments"); // @out stands for the output
    QTest::newRow("build") << QStringList { u"build"_s, u"@json"_s, u"@out"_s };
    QTest::newRow("export") << QStringList { u"export"_s, u"--format"_s, u"gift"_s, u"@test"_s, u"@out"_s };
}

// A device or a pipe named as the output gets the bytes, as standard output would; only a regular
// file is replaced whole.
void tst_OzmelTool::namedPipeIsWrittenThroughNotReplaced()
{
    // The tool runs twice with the same arguments, first into a regular file and then into a pipe,
    // and the file's bytes are what the pipe must deliver.
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    const QString jsonPath = dir.filePath(u"input.json"_s);
    writeFile(jsonPath, QJsonDocument(sampleResult()).toJson());
    const QString test = dir.filePath(u"test.ozt"_s);
    build(dir, sampleResult(), test);
    arguments.replaceInStrings(u"@json"_s, jsonPath);
    arguments.replaceInStrings(u"@test"_s, test);

    const QString regular = dir.filePath(u"regular.out"_s);
    // A copy gets the regular path, so that @out is still in the arguments for the run with the
    // pipe.
    const ToolRun toFile = runTool(QStringList(arguments).replaceInStrings(u"@out"_s, regular));
    QVERIFY2(toFile.exitCode == 0, qPrintable(toFile.err));
    const QByteArray expected = readFile(regular);
    // Without this check, two runs that wrote nothing would compare as equal.
    QVERIFY(!expected.isEmpty());

    const QString pipe = dir.filePath(u"pipe"_s);
    const QByteArray pipeName = QFile::encodeName(pipe);
    QCOMPARE(::mkfifo(pipeName.constData(), 0600), 0);
    // The reader is open before the tool starts, so the tool's open does not wait; the output is far
    // smaller than the pipe's buffer.
    const int reader = ::open(pipeName.constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const ToolRun toPipe = runTool(arguments.replaceInStrings(u"@out"_s, pipe));
    // One byte more than expected, so that output that is too long is noticed and not cut to the
    // right length.
    QByteArray received(expected.size() + 1, '\0');
    // The tool has ended by now, but the bytes wait in the pipe as long as the reader is open.
    // With no writer left, an empty pipe gives 0 at once, and an error gives -1; both become an
    // empty array below and fail the comparison.
    const ssize_t got = ::read(reader, received.data(), size_t(received.size()));
    ::close(reader);
    QVERIFY2(toPipe.exitCode == 0, qPrintable(toPipe.err));
    QCOMPARE(received.left(qMax(got, ssize_t(0))), expected);
    struct stat status = {};
    QCOMPARE(::lstat(pipeName.constData(), &status), 0);
    // A tool that wrote a temporary file and renamed it over the path would have left a regular
    // file here.
    QVERIFY(S_ISFIFO(status.st_mode));
}

// QImage works without a GUI application, so these tests need no display.
QTEST_GUILESS_MAIN(tst_OzmelTool)
#include "tst_ozmeltool.moc"
