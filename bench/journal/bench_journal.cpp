// Reading a class of 10,000 result files of 30 questions into the journal window against reading
// the same files with plain file I/O, and the longest stall of the window's event loop meanwhile.
// The figures are printed as ratios after the benchmarks.

#include "JournalModel.h"
#include "JournalWindow.h"
#include "UGenOzmel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

constexpr int ResultCount = 10000;
constexpr int QuestsPerResult = 30;
constexpr int AnswersPerQuest = 4;
// After the last row, the window goes on being watched this long for its statistics to be drawn.
constexpr int SettleMs = 600;

QTemporaryDir &classDir()
{
    static QTemporaryDir dir;
    return dir;
}

void writeClass()
{
    TozmTest result;
    result.SetTestName("Algebra, grade 9");
    for (int q = 0; q < QuestsPerResult; ++q) {
        TQuest &quest = result.GetQuest(result.AddQuest());
        quest.SetText("Question " + QByteArray::number(q) + ": which of the variants below is right?");
        for (int a = 0; a < AnswersPerQuest; ++a)
            quest.AddAnswer(
                "Variant " + QByteArray::number(a) + " of question " + QByteArray::number(q), a == 0 ? 2 : 0);
    }
    for (int student = 0; student < ResultCount; ++student) {
        result.SetStudName("Student " + QByteArray::number(student));
        for (int q = 0; q < QuestsPerResult; ++q)
            result.GetQuest(q).SetChosen((student + q) % (AnswersPerQuest + 1) - 1);
        result.ExchangeQuests(student % QuestsPerResult, (student * 7) % QuestsPerResult);
        result.SaveToFile(classDir().filePath(QStringLiteral("student-%1.ozr").arg(student)));
    }
}

void BM_PlainRead(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 bytes = 0;
        const QFileInfoList files
            = QDir(classDir().path()).entryInfoList({ QStringLiteral("*.ozr") }, QDir::Files);
        for (const QFileInfo &info : files) {
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

// The longest gap between two ticks of a 1 ms timer in the window's thread once the window is on
// the screen, over every run; and the longest time the window took to show first.
double longestStallMs = 0;
double longestShowingMs = 0;

void BM_JournalRead(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        JournalWindow window({ classDir().path() }, QString());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();

        QEventLoop loop;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        qint64 lastTick = clock.elapsed();
        qint64 loadedAt = -1;
        double seconds = 0;
        bool shown = false;
        QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.elapsed();
            // The first tick comes after the window's first painting, which is no stall of reading.
            (shown ? longestStallMs : longestShowingMs)
                = std::max(shown ? longestStallMs : longestShowingMs, double(now - lastTick));
            shown = true;
            lastTick = now;
            if (loadedAt < 0 && window.model()->rowCount() == ResultCount) {
                loadedAt = now;
                seconds = double(now) / 1000.0;
            }
            if (loadedAt >= 0 && now - loadedAt >= SettleMs)
                loop.quit();
        });
        ticker.start(1);
        loop.exec();
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JournalRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    writeClass();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double ratio = reporter.seconds["BM_JournalRead/iterations:3/manual_time"]
        / reporter.seconds["BM_PlainRead/iterations:3/real_time"];
    std::printf("\n%d results of %d questions\n", ResultCount, QuestsPerResult);
    std::printf("%-44s %6.2f  (target at most 3.0) %s\n", "journal read / plain read of the same files",
        ratio, ratio <= 3 ? "met" : "MISSED");
    std::printf("%-44s %6.1f  (target at most 50 ms) %s\n", "longest event-loop stall while reading, ms",
        longestStallMs, longestStallMs <= 50 ? "met" : "MISSED");
    std::printf("%-44s %6.1f\n", "first showing of the window, ms", longestShowingMs);
    benchmark::Shutdown();
    return 0;
}
