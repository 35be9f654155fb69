// Importing a question bank of 10,000 questions from GIFT against loading the same test from its
// .ozt file, both from disk into a fresh test; and `ozmel-tool import` of the same questions as
// Moodle exports them (HTML texts, default feedback) against `ozmel-tool dump` of the test, each a
// process of its own. Prints the figures as ratios to their baselines.

#include "BankFormat.h"
#include "Cp1251.h"
#include "GiftWriter.h"
#include "UGenOzmel.h"

#include "RunFigures.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Also the number BM_ImportGift expects the import to take.
constexpr int questions = 10000;
constexpr int variantsPerQuest = 5;

// The paths point into the temporary directory, which deletes its contents when destroyed, so the
// struct has to outlive every benchmark that uses them.
struct Files
{
    QTemporaryDir dir;
    QString ozt;
    QString gift;
    QString moodle;
};

// The questions as a Moodle question bank export writes them: every text HTML in CDATA, the
// default grade, the options of a multiple-choice question and empty feedback everywhere.
QByteArray moodleExport()
{
    // The leading category entry is no question to answer, so it does not count towards the
    // 10,000. The narrow literals have to reach the program as UTF-8 to agree with the XML
    // declaration.
    QByteArray xml
        = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n"
          "  <question type=\"category\">\n    <category>\n      <text>$course$/top/Большой тест</text>\n"
          "    </category>\n  </question>\n";
    for (int i = 0; i < questions; ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        xml += "  <question type=\"multichoice\">\n    <name>\n      <text>Вопрос " + number
            + "</text>\n    </name>\n    <questiontext format=\"html\">\n      <text><![CDATA[<p>Вопрос "
              "номер "
            + number
            + " с текстом обычной длины</p><p>и второй строкой</p>]]></text>\n    </questiontext>\n"
              "    <generalfeedback format=\"html\">\n      <text></text>\n    </generalfeedback>\n"
              "    <defaultgrade>2.0000000</defaultgrade>\n    <penalty>0.3333333</penalty>\n    "
              "<hidden>0</hidden>\n"
              "    <idnumber></idnumber>\n    <single>true</single>\n    "
              "<shuffleanswers>true</shuffleanswers>\n"
              "    <answernumbering>abc</answernumbering>\n    "
              "<showstandardinstruction>0</showstandardinstruction>\n"
              "    <correctfeedback format=\"html\">\n      <text>Ваш ответ верный.</text>\n    "
              "</correctfeedback>\n"
              "    <partiallycorrectfeedback format=\"html\">\n      <text>Ваш ответ частично "
              "правильный.</text>\n"
              "    </partiallycorrectfeedback>\n    <incorrectfeedback format=\"html\">\n"
              "      <text>Ваш ответ неправильный.</text>\n    </incorrectfeedback>\n    <shownumcorrect/>\n";
        for (int v = 0; v < variantsPerQuest; ++v) {
            // The fractions run 100, 50, 0, 50, 0. Of the default grade of 2 that makes 2, 1, 0, 1
            // and 0 points, the same as the answers get in the test built by files().
            const QByteArray fraction = v == 0 ? "100" : v % 2 ? "50" : "0";
            xml += "    <answer fraction=\"" + fraction
                + "\" format=\"html\">\n      <text><![CDATA[<p>Вариант ответа " + QByteArray::number(v + 1)
                + "</p>]]></text>\n      <feedback format=\"html\">\n        <text></text>\n      "
                  "</feedback>\n"
                  "    </answer>\n";
        }
        xml += "  </question>\n";
    }
    return xml + "</quiz>\n";
}

// The test, as .ozt and as GIFT, written once per run.
const Files &files()
{
    // The lambda runs on the first call only, and the later benchmarks reuse its files.
    static Files written = [] {
        Files result;
        TozmTest test;
        test.setTestName(toCp1251(u"Большой тест"_s).value());
        for (int i = 0; i < questions; ++i) {
            TQuest &quest = test.GetQuest(test.AddQuest());
            // The test is given its texts in CP1251, while the GIFT and XML files are written as
            // UTF-8.
            quest.SetText(
                toCp1251(u"Вопрос номер %1 с текстом обычной длины\r\nи второй строкой"_s.arg(i + 1))
                    .value());
            // Points by variant: 2, 1, 0, 1, 0, matching the fractions in the Moodle export.
            for (int v = 0; v < variantsPerQuest; ++v)
                quest.AddAnswer(toCp1251(u"Вариант ответа %1"_s.arg(v + 1)).value(), v == 0 ? 2 : v % 2);
        }
        result.ozt = result.dir.filePath(u"test.ozt"_s);
        result.gift = result.dir.filePath(u"test.gift"_s);
        result.moodle = result.dir.filePath(u"test.xml"_s);
        // Both files are local to the lambda, so their destructors flush and close them before a
        // benchmark reads them.
        QFile gift(result.gift);
        QFile moodle(result.moodle);
        BankReport report;
        // Written from the very test that is saved as .ozt, so the import and the load it is
        // compared with handle the same questions.
        const QByteArray text = giftText(test, report).toUtf8();
        const QByteArray xml = moodleExport();
        // The chain stops at the first failure, and each file is opened just before its own write.
        // A write counts as done only when its full length was accepted.
        if (test.SaveToFile(result.ozt) != rcOk || !gift.open(QIODevice::WriteOnly)
            || gift.write(text) != text.size() || !moodle.open(QIODevice::WriteOnly)
            || moodle.write(xml) != xml.size())
            std::fprintf(stderr, "cannot write the sample files\n");
        return result;
    }();
    return written;
}

// The path is fetched before the loop, which keeps the making of the sample files out of the time.
// Each pass loads into a new test, so nothing is left over from the pass before.
void BM_LoadOzt(benchmark::State &state)
{
    const QString path = files().ozt;
    for (auto _ : state) {
        TozmTest test;
        benchmark::DoNotOptimize(test.LoadFromFile(path));
    }
}

void BM_ImportGift(benchmark::State &state)
{
    const QString path = files().gift;
    for (auto _ : state) {
        // Opened inside the loop because LoadFromFile, the baseline, is also given just a path and
        // its time includes the opening.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the GIFT file");
            return;
        }
        TozmTest test;
        const BankReport report = importBank(BankFormat::Gift, file, {}, test);
        // An import that dropped questions would have less work and look faster, so anything but
        // the full 10,000 ends the benchmark with an error.
        if (report.taken != questions) {
            state.SkipWithError("the GIFT file was not taken whole");
            return;
        }
    }
}

// One run of the tool, its output thrown away; false when it did not end well.
bool runTool(const QStringList &arguments)
{
    // Sending both streams to the null device keeps the cost of passing the output through pipes
    // to this process out of the time.
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.setStandardErrorFile(QProcess::nullDevice());
    // OZMEL_TOOL has to be defined by the build as a string literal, the path of the tool's
    // executable.
    tool.start(QStringLiteral(OZMEL_TOOL), arguments);
    // Waits up to 60 seconds; a tool that cannot be started fails here as well. The exit status is
    // tested before the exit code because the code means something only after a normal exit.
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

void BM_ToolDump(benchmark::State &state)
{
    for (auto _ : state) {
        if (!runTool({ u"dump"_s, files().ozt })) {
            state.SkipWithError("ozmel-tool dump failed");
            return;
        }
    }
}

void BM_ToolImportMoodle(benchmark::State &state)
{
    // Each pass writes to the same path inside the temporary directory, so the result goes away
    // with the sample files. Calling files() here also has them ready before the timing starts.
    const QString out = files().dir.filePath(u"imported.ozt"_s);
    for (auto _ : state) {
        if (!runTool({ u"import"_s, files().moodle, out })) {
            state.SkipWithError("ozmel-tool import of the Moodle XML failed");
            return;
        }
    }
}

BENCHMARK(BM_LoadOzt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ImportGift)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
// The work is done in a child process, which this process's CPU time does not include, so the two
// tool benchmarks are measured by wall clock.
BENCHMARK(BM_ToolDump)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ToolImportMoodle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly();

} // namespace

// No window is created, so a QCoreApplication is enough and no display is needed.
int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(
        "10,000 questions imported from GIFT / loaded from .ozt", "BM_ImportGift", "BM_LoadOzt", 2.0);
    // Both sides include starting one process, so the ratio compares whole runs of the tool and
    // not the parsing alone.
    reporter.printRatio("ozmel-tool import of 10,000 questions from Moodle XML / ozmel-tool dump of the test",
        "BM_ToolImportMoodle", "BM_ToolDump", 1.5);
    benchmark::Shutdown();
    return 0;
}
