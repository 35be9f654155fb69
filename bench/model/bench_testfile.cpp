// Loading and saving a large test against reading and writing the same bytes with plain file I/O,
// measured in the same run. The figures are printed as ratios after the benchmarks.

#include "HeapCounter.h"
#include "UGenOzmel.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int AnswersPerQuest = 5;
constexpr int QuestsPerPicture = 50;

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString testPath(int questCount)
{
    return workDir().filePath(QStringLiteral("large-%1.ozt").arg(questCount));
}

// One question in fifty has a 256 by 256 picture, so 10,000 questions make about 40 MB.
void fillLargeTest(TozmTest &test, int questCount)
{
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    }
    BmpPicture picture;
    picture.setImage(image);

    test.setTestName("Large test");
    for (int q = 0; q < questCount; ++q) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText("Question number " + QByteArray::number(q) + ": which of the variants below is right?");
        for (int a = 0; a < AnswersPerQuest; ++a)
            quest.AddAnswer("Variant " + QByteArray::number(a) + " of question " + QByteArray::number(q), a);
        if (q % QuestsPerPicture == 0)
            quest.Picture() = picture;
    }
}

const QByteArray &fileBytes(int questCount)
{
    static std::map<int, QByteArray> bytes;
    auto &stored = bytes[questCount];
    if (stored.isEmpty()) {
        TozmTest test;
        fillLargeTest(test, questCount);
        test.SaveToFile(testPath(questCount));
        QFile file(testPath(questCount));
        file.open(QIODevice::ReadOnly);
        stored = file.readAll();
    }
    return stored;
}

void BM_Load(benchmark::State &state)
{
    const int questCount = int(state.range(0));
    fileBytes(questCount);
    for (auto _ : state) {
        TozmTest test;
        if (test.LoadFromFile(testPath(questCount)) != rcOk)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(test.QuestCount());
    }
}

void BM_PlainRead(benchmark::State &state)
{
    const int questCount = int(state.range(0));
    fileBytes(questCount);
    for (auto _ : state) {
        QFile file(testPath(questCount));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
    }
}

void BM_Save(benchmark::State &state)
{
    const int questCount = int(state.range(0));
    TozmTest test;
    fillLargeTest(test, questCount);
    const QString path = workDir().filePath(QStringLiteral("saved.ozt"));
    for (auto _ : state) {
        if (test.SaveToFile(path) != rcOk)
            state.SkipWithError("save failed");
    }
}

void BM_PlainWrite(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes(int(state.range(0)));
    const QString path = workDir().filePath(QStringLiteral("plain.bin"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
}

BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the time of every run by name, besides printing the usual table.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds;
};

double peakLoadMemoryRatio(int questCount)
{
    const qint64 fileSize = fileBytes(questCount).size();
    auto test = std::make_unique<TozmTest>();
    HeapCounter::resetPeak();
    const qint64 before = HeapCounter::currentBytes();
    test->LoadFromFile(testPath(questCount));
    return double(HeapCounter::peakBytes() - before) / double(fileSize);
}

void printRatio(const char *what, double ratio, double target)
{
    std::printf(
        "%-44s %6.2f  (target at most %.1f) %s\n", what, ratio, target, ratio <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nTest file of 10,000 questions: %.1f MB\n", double(fileBytes(10000).size()) / 1e6);
    const auto time = [&](const char *name) { return reporter.seconds[name]; };
    printRatio("load / plain read of the same bytes",
        time("BM_Load/10000/real_time") / time("BM_PlainRead/10000/real_time"), 3);
    printRatio("save / plain write of the same bytes",
        time("BM_Save/10000/real_time") / time("BM_PlainWrite/10000/real_time"), 3);
    printRatio("load of 10,000 / load of 1,000 questions",
        time("BM_Load/10000/real_time") / time("BM_Load/1000/real_time"), 12);
    printRatio("save of 10,000 / save of 1,000 questions",
        time("BM_Save/10000/real_time") / time("BM_Save/1000/real_time"), 12);
    printRatio("peak heap while loading / file size", peakLoadMemoryRatio(10000), 2.5);
    benchmark::Shutdown();
    return 0;
}
