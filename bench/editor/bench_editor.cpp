// The editor frame with a large test: reading a test of 10,000 questions into the frame against
// reading the file alone, moving the selection one question down in that test against the same
// move in a test of 100 questions, and saving that test from the frame (the question on show
// stored, then the file written) against writing the file alone. Prints each figure as a ratio to
// its baseline.

#include "Cp1251.h"
#include "FormatGrid.h"
#include "UFrTestEdit.h"
#include "UGenOzmel.h"

#include "RunFigures.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int largeTest = 10000;
constexpr int smallTest = 100;
constexpr int variantsPerQuest = 5;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A test file of the given number of questions, written once per run.
QString testFile(int questions)
{
    static std::map<int, QString> files;
    auto found = files.find(questions);
    if (found != files.end())
        return found->second;
    TozmTest test;
    test.setTestName(toCp1251(u"Большой тест"_s).value());
    for (int i = 0; i < questions; ++i) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText(
            toCp1251(u"Вопрос номер %1 с текстом обычной длины\r\nи второй строкой"_s.arg(i + 1)).value());
        for (int v = 0; v < variantsPerQuest; ++v)
            quest.AddAnswer(toCp1251(u"Вариант ответа %1"_s.arg(v + 1)).value(), v);
    }
    const QString path = folder().filePath(u"test%1.ozt"_s.arg(questions));
    if (test.SaveToFile(path) != rcOk)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    files[questions] = path;
    return path;
}

std::unique_ptr<TFrTestEdit> shownFrame()
{
    auto frame = std::make_unique<TFrTestEdit>();
    frame->resize(1000, 700);
    frame->show();
    QCoreApplication::processEvents();
    return frame;
}

void BM_LoadFromFile(benchmark::State &state)
{
    const QString path = testFile(largeTest);
    TozmTest test;
    for (auto _ : state)
        benchmark::DoNotOptimize(test.LoadFromFile(path));
}

void BM_LoadIntoFrame(benchmark::State &state)
{
    const QString path = testFile(largeTest);
    const auto frame = shownFrame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(frame->Test().LoadFromFile(path));
        frame->refillFromTest();
    }
}

// One move of the selection one question down: the question on show is stored, the next one shown.
void measureMoveDown(benchmark::State &state, int questions)
{
    const auto frame = shownFrame();
    frame->Test().LoadFromFile(testFile(questions));
    frame->refillFromTest();
    frame->EnableEditing();
    int row = 1;
    for (auto _ : state) {
        row = row < questions ? row + 1 : 1;
        frame->findChild<TTEZFormatStringGrid *>(u"sg_q"_s)->selectCell(1, row);
    }
}

void BM_MoveDownLarge(benchmark::State &state)
{
    measureMoveDown(state, largeTest);
}

void BM_MoveDownSmall(benchmark::State &state)
{
    measureMoveDown(state, smallTest);
}

void BM_SaveToFile(benchmark::State &state)
{
    TozmTest test;
    test.LoadFromFile(testFile(largeTest));
    const QString path = folder().filePath(u"saved-alone.ozt"_s);
    for (auto _ : state)
        benchmark::DoNotOptimize(test.SaveToFile(path));
}

void BM_SaveTest(benchmark::State &state)
{
    const auto frame = shownFrame();
    frame->Test().LoadFromFile(testFile(largeTest));
    frame->refillFromTest();
    frame->EnableEditing();
    frame->findChild<TTEZFormatStringGrid *>(u"sg_q"_s)->selectCell(1, largeTest / 2);
    frame->Test().setFileName(folder().filePath(u"saved-from-frame.ozt"_s));
    for (auto _ : state) {
        frame->MarkModified();
        benchmark::DoNotOptimize(frame->SaveTest());
    }
}

// Repeated, and compared by their medians, because the machine may be busy with other work.
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_LoadIntoFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_MoveDownSmall)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_MoveDownLarge)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_SaveTest)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(
        "10,000 questions read into the frame / read alone", "BM_LoadIntoFrame", "BM_LoadFromFile", 1.5);
    reporter.printRatio(
        "one question down, 10,000 questions / 100 questions", "BM_MoveDownLarge", "BM_MoveDownSmall", 1.5);
    reporter.printRatio("saving 10,000 questions from the frame / writing the file alone", "BM_SaveTest",
        "BM_SaveToFile", 1.2);
    benchmark::Shutdown();
    return 0;
}
