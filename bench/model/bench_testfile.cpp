// Loading and saving a large test against reading and writing the same bytes with plain file I/O,
// measured in the same run. The save syncs its file to the disk, so it is also set against the
// durable write it competes with: a plain write followed by fdatasync. The figures are printed as
// ratios after the benchmarks.

#include "HeapCounter.h"
#include "RunFigures.h"
#include "UGenOzmel.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

constexpr int AnswersPerQuest = 5;
constexpr int QuestsPerPicture = 50;

// The directory is made at the first call and removed with its contents at normal exit, so a file
// written by one benchmark is still there for the next.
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
        // Question 0 has a picture too, so 1,000 questions carry 20 pictures and 10,000 carry 200.
        if (q % QuestsPerPicture == 0)
            quest.Picture() = picture;
    }
}

// Builds and saves the test at the first call for a size, then hands out the kept bytes. The call
// also leaves the file on the disk, which is why BM_Load and BM_PlainRead make it before their
// timed loops and drop the result. References stay valid when another size is added, because
// std::map does not move its elements.
const QByteArray &fileBytes(int questCount)
{
    static std::map<int, QByteArray> bytes;
    auto &stored = bytes[questCount];
    // An empty entry means not read yet, so a read that gave nothing is tried again at the next
    // call.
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
        // Uses the result, so that the compiler cannot drop the work as having no effect.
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
    // The test is filled before the loop, so the time covers saving alone. From the second
    // iteration on, the path already holds a file.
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
        // The file is closed by its destructor inside the iteration, so opening and closing count
        // in the time, but nothing waits for the disk.
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
}

void BM_DurableWrite(benchmark::State &state)
{
    const QByteArray &bytes = fileBytes(int(state.range(0)));
    const QString path = workDir().filePath(QStringLiteral("durable.bin"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        // QFile may still hold bytes in its own buffer, and fdatasync covers just what the kernel
        // has been given, so the flush has to come first.
        if (!file.flush() || ::fdatasync(file.handle()) != 0)
            state.SkipWithError("durable write failed");
    }
}

// The heap a load takes at its peak, per byte of the file, as a counter of a single run.
void BM_LoadPeakHeap(benchmark::State &state)
{
    const int questCount = int(state.range(0));
    const qint64 fileSize = fileBytes(questCount).size();
    double ratio = 0;
    for (auto _ : state) {
        // The test object is made before the baseline is taken, so its own block is left out of
        // the figure.
        auto test = std::make_unique<TozmTest>();
        // Lowers the peak to the present total first; otherwise a higher peak from an earlier
        // benchmark would be taken for the load's. A peak 48 MB above the baseline for a 40 MB
        // file gives a ratio of 1.2.
        HeapCounter::resetPeak();
        const qint64 before = HeapCounter::currentBytes();
        test->LoadFromFile(testPath(questCount));
        ratio = double(HeapCounter::peakBytes() - before) / double(fileSize);
    }
    state.counters["peak_heap_per_file_byte"] = ratio;
}

// The argument, a fixed iteration count and UseRealTime all become parts of the run's name, as in
// BM_Load/10000/real_time. The lookups in main spell these names out, so a change here needs the
// same change there.
BENCHMARK(BM_Load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainRead)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Save)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DurableWrite)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadPeakHeap)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RunFigures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // If a filter left out the benchmarks that use this size, the file is built here.
    std::printf("\nTest file of 10,000 questions: %.1f MB\n", double(fileBytes(10000).size()) / 1e6);
    reporter.printRatio("load / plain read of the same bytes", "BM_Load/10000/real_time",
        "BM_PlainRead/10000/real_time", 1.2);
    reporter.printRatio("save / plain write of the same bytes", "BM_Save/10000/real_time",
        "BM_PlainWrite/10000/real_time", 3.0);
    reporter.printRatio("save / durable write (plain write and fdatasync) of the same bytes",
        "BM_Save/10000/real_time", "BM_DurableWrite/10000/real_time", 2.0);
    // Ten times the questions: a cost in proportion to the count gives about 10, and one that
    // grows with its square about 100.
    reporter.printRatio("load of 10,000 / load of 1,000 questions", "BM_Load/10000/real_time",
        "BM_Load/1000/real_time", 12.0);
    reporter.printRatio("save of 10,000 / save of 1,000 questions", "BM_Save/10000/real_time",
        "BM_Save/1000/real_time", 12.0);
    RunFigures::printFigure("peak heap while loading / file size",
        reporter.counter("BM_LoadPeakHeap/10000/iterations:1/real_time", "peak_heap_per_file_byte"), "", 1.2);
    benchmark::Shutdown();
    return 0;
}
