// The journal window under a class of 10,000 result files of 30 questions: reading them all against
// reading the same files with plain file I/O, opening them again from the journal's index against
// the first reading, half of them moved out of the folder, and 3,000 damaged files arriving; each
// with the longest stall of the window's event loop meanwhile. The figures are printed as ratios
// after the benchmarks.

#include "JournalModel.h"
#include "JournalWindow.h"
#include "ResultIndex.h"
#include "RunFigures.h"
#include "UGenOzmel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int ResultCount = 10000;
constexpr int RemovedCount = 5000;
constexpr int DamagedCount = 3000;
constexpr int QuestsPerResult = 30;
constexpr int AnswersPerQuest = 4;
// After the change is complete, the window goes on being watched this long for its statistics
// to be drawn.
constexpr int SettleMs = 600;

QTemporaryDir &classDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString classFolder()
{
    return classDir().filePath(QStringLiteral("class"));
}

QString asideFolder()
{
    return classDir().filePath(QStringLiteral("aside"));
}

QString resultName(int student)
{
    return QStringLiteral("student-%1.ozr").arg(student);
}

void writeClass()
{
    QDir().mkpath(classFolder());
    QDir().mkpath(asideFolder());
    TozmTest result;
    result.setTestName("Algebra, grade 9");
    for (int q = 0; q < QuestsPerResult; ++q) {
        TQuest &quest = result.GetQuest(result.AddQuest());
        quest.SetText("Question " + QByteArray::number(q) + ": which of the variants below is right?");
        for (int a = 0; a < AnswersPerQuest; ++a)
            quest.AddAnswer(
                "Variant " + QByteArray::number(a) + " of question " + QByteArray::number(q), a == 0 ? 2 : 0);
    }
    for (int student = 0; student < ResultCount; ++student) {
        result.setStudName("Student " + QByteArray::number(student));
        for (int q = 0; q < QuestsPerResult; ++q)
            result.GetQuest(q).SetChosen((student + q) % (AnswersPerQuest + 1) - 1);
        result.ExchangeQuests(student % QuestsPerResult, (student * 7) % QuestsPerResult);
        result.SaveToFile(QDir(classFolder()).filePath(resultName(student)));
    }
}

// Every other file, so that the rows removed lie scattered through the table.
void moveHalf(const QString &from, const QString &to)
{
    for (int student = 0; student < 2 * RemovedCount; student += 2)
        QFile::rename(QDir(from).filePath(resultName(student)), QDir(to).filePath(resultName(student)));
}

QString damagedPath(int index)
{
    return QDir(classFolder()).filePath(QStringLiteral("damaged-%1.ozr").arg(index));
}

struct Watched
{
    double seconds = 0; // from `since` (or the change) until `done` first held
    double longestStallMs = 0;
};

// Runs the window's event loop until `done` holds and SettleMs more, with a 1 ms timer whose
// longest gap between two ticks is the longest stall. `change` is made once the first tick has
// come, so the window's first painting is not counted as a stall.
Watched watchWindow(const std::function<void()> &change, const std::function<bool()> &done,
    const QElapsedTimer *since = nullptr)
{
    Watched watched;
    QElapsedTimer clock;
    QEventLoop loop;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qint64 lastTick = -1;
    qint64 doneAt = -1;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        if (lastTick < 0) {
            change();
            clock.start();
            lastTick = 0;
            return;
        }
        const qint64 now = clock.elapsed();
        watched.longestStallMs = std::max(watched.longestStallMs, double(now - lastTick));
        lastTick = now;
        if (doneAt < 0 && done()) {
            doneAt = now;
            watched.seconds = double(since ? since->elapsed() : now) / 1000.0;
        }
        if (doneAt >= 0 && now - doneAt >= SettleMs)
            loop.quit();
    });
    ticker.start(1);
    loop.exec();
    return watched;
}

// A window on the class folder, shown.
struct OpenWindow
{
    OpenWindow() : window({ classFolder() }, QString())
    {
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
    }
    JournalWindow window;
};

void fillWindow(JournalWindow &window)
{
    watchWindow([] {}, [&] { return window.model()->rowCount() == ResultCount; });
}

void BM_PlainRead(benchmark::State &state)
{
    for (auto _ : state) {
        qint64 bytes = 0;
        const QFileInfoList files
            = QDir(classFolder()).entryInfoList({ QStringLiteral("*.ozr") }, QDir::Files);
        for (const QFileInfo &info : files) {
            QFile file(info.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                bytes += file.readAll().size();
        }
        benchmark::DoNotOptimize(bytes);
    }
}

void removeIndex()
{
    const QString path = ResultIndex::defaultPath();
    for (const QString &suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") })
        QFile::remove(path + suffix);
}

// Opens a window and times it until every result is in the table.
void measureOpening(benchmark::State &state, const std::function<void()> &beforeEach)
{
    double longestStall = 0;
    for (auto _ : state) {
        beforeEach();
        QElapsedTimer since;
        since.start();
        OpenWindow open;
        const Watched watched
            = watchWindow([] {}, [&] { return open.window.model()->rowCount() == ResultCount; }, &since);
        longestStall = std::max(longestStall, watched.longestStallMs);
        state.SetIterationTime(watched.seconds);
    }
    state.counters["longest_stall_ms"] = longestStall;
}

// The first reading of the folder: nothing in the index.
void BM_JournalRead(benchmark::State &state)
{
    measureOpening(state, removeIndex);
}

// The folder opened again, every file unchanged since the index took it.
void BM_JournalReopen(benchmark::State &state)
{
    OpenWindow filling;
    fillWindow(filling.window);
    measureOpening(state, [] {});
}

// Each iteration opens a window on the whole class, makes `change` and times it until `done`
// holds; `undo` puts the class back for the next one.
void measureChange(benchmark::State &state, const std::function<void()> &change,
    const std::function<bool(const JournalWindow &)> &done, const std::function<void()> &undo)
{
    double longestStall = 0;
    for (auto _ : state) {
        OpenWindow open;
        fillWindow(open.window);
        const Watched watched = watchWindow(change, [&] { return done(open.window); });
        longestStall = std::max(longestStall, watched.longestStallMs);
        state.SetIterationTime(watched.seconds);
        undo();
    }
    state.counters["longest_stall_ms"] = longestStall;
}

void BM_JournalRemoval(benchmark::State &state)
{
    measureChange(
        state, [] { moveHalf(classFolder(), asideFolder()); },
        [](const JournalWindow &window) { return window.model()->rowCount() == ResultCount - RemovedCount; },
        [] { moveHalf(asideFolder(), classFolder()); });
}

void BM_DamagedArrivals(benchmark::State &state)
{
    measureChange(
        state,
        [] {
            for (int index = 0; index < DamagedCount; ++index) {
                QFile file(damagedPath(index));
                if (file.open(QIODevice::WriteOnly))
                    file.write("ozm 1.0         ");
            }
        },
        [](const JournalWindow &window) { return window.model()->failures().size() == DamagedCount; },
        [] {
            for (int index = 0; index < DamagedCount; ++index)
                QFile::remove(damagedPath(index));
        });
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_JournalRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// Before the moves, which leave the files freshly changed.
BENCHMARK(BM_JournalReopen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_JournalRemoval)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DamagedArrivals)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void printStall(const RunFigures &figures, const std::string &run, const char *what)
{
    const std::string label = "  longest event-loop stall while " + std::string(what);
    RunFigures::printFigure(label.c_str(), figures.counter(run, "longest_stall_ms"), "ms", 50.0);
}

void printFigures(const RunFigures &figures)
{
    const std::string read = "BM_JournalRead/iterations:3/manual_time";
    const std::string reopen = "BM_JournalReopen/iterations:3/manual_time";
    const std::string removal = "BM_JournalRemoval/iterations:3/manual_time";
    const std::string damaged = "BM_DamagedArrivals/iterations:3/manual_time";
    std::printf(
        "\n%d results of %d questions, against the baselines of this run:\n", ResultCount, QuestsPerResult);
    figures.printRatio(
        "  journal read / plain read of the same files", read, "BM_PlainRead/iterations:3/real_time", 2.0);
    printStall(figures, read, "reading");
    figures.printRatio("  journal opened again, all unchanged / first read", reopen, read, 0.1);
    printStall(figures, reopen, "opening again");
    const std::string removed
        = "  " + std::to_string(RemovedCount) + " of them moved out, until the table shows the rest";
    RunFigures::printFigure(removed.c_str(), figures.nanoseconds(removal) / 1e6, "ms", {});
    printStall(figures, removal, "they go");
    const std::string arrived
        = "  " + std::to_string(DamagedCount) + " damaged files arriving, until all are listed";
    RunFigures::printFigure(arrived.c_str(), figures.nanoseconds(damaged) / 1e6, "ms", {});
    printStall(figures, damaged, "they arrive");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // An index of the benchmark's own, made anew by each run.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    writeClass();
    // Files written a moment ago are read again however their stamps look: the class is given
    // the time to settle that a folder opened again some other day has had.
    QThread::msleep(IndexEntry::SettleMs);
    RunFigures reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printFigures(reporter);
    benchmark::Shutdown();
    return 0;
}
