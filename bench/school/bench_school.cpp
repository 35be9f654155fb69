// A result's storing time on the storing thread with the school server against without it: the
// server is a throwaway PostgreSQL cluster on the loopback, the results are sent by the uplink's own
// thread. Also the time until the last of them is on the server. Run by hand: bench_school.

#include "PostgresCluster.h"
#include "ResultRecovery.h"
#include "SchoolUplink.h"
#include "UGenOzmel.h"

#include "RunFigures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int Results = 300;

PostgresCluster *cluster = nullptr;

// A result of thirty questions of four variants, as a class test gives.
void fillClassResult(TozmTest &result, int student)
{
    result.setTestName("Bench");
    result.setStudName("Student " + QByteArray::number(student));
    for (int question = 0; question < 30; ++question) {
        TQuest &quest = result.GetQuest(result.AddQuest());
        quest.SetText("Question " + QByteArray::number(question) + QByteArray(200, 'x'));
        for (int variant = 0; variant < 4; ++variant)
            quest.AddAnswer(
                "Variant " + QByteArray::number(variant) + QByteArray(60, 'y'), variant == 0 ? 1 : 0);
        quest.SetChosen(question % 4);
    }
}

void storeAll(benchmark::State &state, const QString &folder)
{
    int student = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TozmTest result;
        fillClassResult(result, student);
        const QString path = folder + u"/%1.ozr"_s.arg(student++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(saveResultWithRecovery(result, path));
    }
}

void BM_StoreWithoutServer(benchmark::State &state)
{
    QTemporaryDir folder;
    storeAll(state, folder.path());
}
BENCHMARK(BM_StoreWithoutServer)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(Results)
    ->Repetitions(5);

void BM_StoreWithServer(benchmark::State &state)
{
    static int database = 0;
    const QString name = u"bench_%1"_s.arg(++database);
    if (!cluster->execute(u"CREATE DATABASE %1 OWNER teacher"_s.arg(name))) {
        state.SkipWithError("no database");
        return;
    }
    QTemporaryDir folder;
    SchoolServerSettings settings;
    settings.host = u"127.0.0.1"_s;
    settings.port = cluster->port();
    settings.database = name;
    settings.user = u"teacher"_s;
    settings.sslMode = u"disable"_s;
    auto uplink = std::make_unique<SchoolUplink>(settings,
        SchoolUplink::Options { folder.filePath(u"ozmel.sqlite"_s), std::chrono::milliseconds(50) });
    uplink->installAsHook();
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    storeAll(state, folder.path());
    // Not timed: every result must have reached the server for the figure to count.
    const qint64 expected = qint64(state.iterations());
    while (cluster->value(u"SELECT count(*) FROM ozmel_deliveries"_s, name).toLongLong() < expected)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    state.counters["all_on_server_ms"] = double(sinceFirst.elapsed());
    uplink.reset();
}
BENCHMARK(BM_StoreWithServer)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(Results)
    ->Repetitions(5);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    PostgresCluster server;
    if (!server.isValid() || !server.execute(u"CREATE ROLE teacher LOGIN"_s)) {
        std::fprintf(stderr, "No PostgreSQL cluster: %s\n", qPrintable(server.whyNot()));
        return 1;
    }
    cluster = &server;
    benchmark::Initialize(&argc, argv);
    RunFigures reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nAgainst the baselines of this run:\n");
    reporter.printRatio("  a result stored with the school server / without it (medians of five)",
        "BM_StoreWithServer", "BM_StoreWithoutServer", 1.1);
    RunFigures::printFigure("  results stored until the last is on the server",
        reporter.counter("BM_StoreWithServer", "all_on_server_ms"), "ms", std::nullopt);
    benchmark::Shutdown();
    return 0;
}
