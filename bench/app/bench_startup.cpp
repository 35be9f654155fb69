// Measures, in fresh processes, the time from process start to the main window's construction
// finished and the resident memory once the program is idle, for the program and for an empty Qt
// Widgets window started the same way, and prints the program's figures as ratios to the empty
// window's, of the median of the given number of starts. Run it with a display (or
// QT_QPA_PLATFORM=offscreen).
//
//   bench_startup [runs]

#include "GuardedApplication.h"
#include "RunFigures.h"
#include "StartUp.h"
#include "UAbout.h"
#include "UozmelAdmin.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int idleMs = 1000;
constexpr double splashMs = 1200.0;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 residentKb()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
    }
    return -1;
}

// One measured start: builds the program's windows or an empty one, reports the time since `launchedNs`,
// shows them, lets the process idle and reports its resident memory.
int child(int argc, char **argv, bool program, qint64 launchedNs)
{
    GuardedApplication application(argc, argv);
    std::unique_ptr<QWidget> window;
    if (program) {
        StartUp::setUpApplication();
        TFAbout splash;
        splash.showAsSplash();
        window = std::make_unique<TFTestAdmin>();
    } else {
        window = std::make_unique<QWidget>();
        window->setWindowState(Qt::WindowMaximized);
    }
    const double builtMs = double(nowNs() - launchedNs) / 1e6;

    window->show();
    QTimer::singleShot(idleMs, &application, &QCoreApplication::quit);
    GuardedApplication::exec();
    std::printf("%.3f %lld %s\n", builtMs, residentKb(), qPrintable(QGuiApplication::platformName()));
    return 0;
}

struct Figures
{
    double builtMs = 0;
    double residentKb = 0;
    QString platform;
};

Figures measure(const QString &self, const QString &kind)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 launched = nowNs();
    process.start(self, { u"--child"_s, kind, QString::number(launched) });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("the %s start did not finish", qPrintable(kind));
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    return { fields.value(0).toDouble(), fields.value(1).toDouble(), QString::fromUtf8(fields.value(2)) };
}

// One fresh start a repetition: its time to the built window is the run's time, its idle resident
// memory a counter.
void measureStarts(benchmark::State &state, const QString &self, const QString &kind)
{
    for (auto _ : state) {
        const Figures figures = measure(self, kind);
        state.SetIterationTime(figures.builtMs / 1e3);
        state.counters["resident_kib"] = figures.residentKb;
        state.SetLabel(figures.platform.toStdString());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv, qstrcmp(argv[2], "ozmel") == 0, QByteArray(argv[3]).toLongLong());

    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const QString self = QCoreApplication::applicationFilePath();
    for (const char *kind : { "empty", "ozmel" }) {
        benchmark::RegisterBenchmark(kind, measureStarts, self, QString::fromLatin1(kind))
            ->Iterations(1)
            ->Repetitions(runs)
            ->ReportAggregatesOnly()
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    int benchmarkArgc = 1;
    benchmark::Initialize(&benchmarkArgc, argv);
    RunFigures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);

    std::printf("\nMedian of %d fresh starts each:\n", runs);
    figures.printRatio("process start -> main window built / empty window", "ozmel", "empty", 2.5);
    RunFigures::printFigure(
        "process start -> main window built", figures.nanoseconds("ozmel") / 1e6, "ms", splashMs);
    figures.printCounterRatio("resident memory, idle / empty window", "ozmel", "empty", "resident_kib", {});
    RunFigures::printFigure(
        "resident memory, idle", figures.counter("ozmel", "resident_kib") / 1024, "MiB", {});
    benchmark::Shutdown();
    return 0;
}
