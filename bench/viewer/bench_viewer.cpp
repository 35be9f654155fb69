// Moving to the next question in a test of 10,000 questions against the same move in a test of 10,
// both of five variants, and showing one question of 100 variants (its controls made and laid out)
// against one frame of the screen, 16 ms.

#include "TemporaryUserFolders.h"
#include "UFrViewTest.h"

#include "RunFigures.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

void fillTest(TozmTest &test, int questions, int variants)
{
    test.setTestName("Benchmark");
    for (int q = 0; q < questions; ++q) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        quest.SetText("Question " + QByteArray::number(q + 1) + " of the benchmark, a line of text");
        for (int v = 0; v < variants; ++v)
            quest.AddAnswer("Variant " + QByteArray::number(v + 1) + " of the question", v == 0 ? 1 : 0);
    }
}

std::unique_ptr<TFrViewTest> shownViewer(int questions, int variants)
{
    TozmTest test;
    fillTest(test, questions, variants);
    auto viewer = std::make_unique<TFrViewTest>(vmTesting, 0);
    viewer->resize(1024, 768);
    viewer->show();
    viewer->SetTest(test);
    QApplication::processEvents();
    return viewer;
}

void measureNext(benchmark::State &state, int questions)
{
    const std::unique_ptr<TFrViewTest> viewer = shownViewer(questions, 5);
    const int last = questions - 1;
    for (auto _ : state) {
        // Walks the first ten questions, so both tests do exactly the same moves.
        const int next = viewer->CurrentIndex() + 1;
        viewer->GoToQuestion(next % 10 == 0 ? 0 : qMin(next, last));
    }
}

void BM_NextIn10Questions(benchmark::State &state)
{
    measureNext(state, 10);
}

void BM_NextIn10000Questions(benchmark::State &state)
{
    measureNext(state, 10000);
}

void BM_Show100Variants(benchmark::State &state)
{
    const std::unique_ptr<TFrViewTest> viewer = shownViewer(2, 100);
    int question = 0;
    for (auto _ : state) {
        question = 1 - question;
        viewer->ShowQuestion(question);
    }
}

BENCHMARK(BM_NextIn10Questions)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_NextIn10000Questions)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Show100Variants)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The viewer stores its font as it goes; that must not reach the user's settings.
    const TemporaryUserFolders folders;
    benchmark::Initialize(&argc, argv);
    RunFigures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double small = reporter.nanoseconds("BM_NextIn10Questions");
    if (small > 0)
        RunFigures::printFigure("Next question, 10,000 questions / 10 questions",
            reporter.nanoseconds("BM_NextIn10000Questions") / small, "", 1.5);
    RunFigures::printFigure(
        "Question of 100 variants shown", reporter.nanoseconds("BM_Show100Variants") / 1e6, "ms", 16.0);
    benchmark::Shutdown();
    return 0;
}
