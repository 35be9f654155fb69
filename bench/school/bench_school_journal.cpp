// The school journal's first screen: the time from asking the window for the school server's
// results until their first screen is in the table, with 100,000 results on the server against
// 1,000. The server is a throwaway PostgreSQL cluster on the loopback. Run by hand:
// bench_school_journal.

#include "JournalModel.h"
#include "JournalWindow.h"
#include "PostgresCluster.h"
#include "SchoolServer.h"
#include "UGenOzmel.h"

#include "RunFigures.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QSet>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Points at a local of main(), set before the benchmarks run, so the functions below may use it
// only while main() runs them.
PostgresCluster *cluster = nullptr;

// A result of ten questions of four variants, in the bytes a result file holds.
QByteArray classResultFile()
{
    TozmTest result;
    result.setTestName("Bench");
    result.setStudName("Student");
    for (int question = 0; question < 10; ++question) {
        TQuest &quest = result.GetQuest(result.AddQuest());
        quest.SetText("Question " + QByteArray::number(question) + QByteArray(100, 'x'));
        for (int variant = 0; variant < 4; ++variant)
            quest.AddAnswer("Variant " + QByteArray::number(variant), variant == 0 ? 1 : 0);
        // The choice cycles through variants 0 to 3 and variant 0 is the right one, so questions
        // 0, 4 and 8 are answered correctly: 3 of 10. fillDatabase() writes the same figures
        // beside the file, and the two must change together.
        quest.SetChosen(question % 4);
    }
    // SaveToFile() wants a path, so the bytes pass through a folder that is removed on return. A
    // failed save or read gives an empty array.
    QTemporaryDir folder;
    const QString path = folder.filePath(u"result.ozr"_s);
    if (result.SaveToFile(path) != rcOk)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SchoolServerSettings settingsOf(const QString &database)
{
    SchoolServerSettings settings;
    settings.host = u"127.0.0.1"_s;
    settings.port = cluster->port();
    settings.database = database;
    settings.user = u"teacher"_s;
    settings.sslMode = u"disable"_s;
    return settings;
}

// A database of `results` deliveries of one result file, made once per size.
bool fillDatabase(const QString &database, int results)
{
    // The role that main() creates owns the database, since the connection opened next logs in as
    // that role and not as the cluster's own.
    if (!cluster->execute(u"CREATE DATABASE %1 OWNER teacher"_s.arg(database)))
        return false;
    // The database is new, so the table the INSERT needs has to come from this open(); the order
    // of the two cannot be changed.
    SchoolServer schema(settingsOf(database));
    if (!schema.open())
        return false;
    // The server makes the rows itself from one copy of the file, sent as hex. The number i keeps
    // them apart: md5(i) gives each its own key, and the storing times are a minute apart, so
    // 100,000 rows span about 69 days.
    return cluster->execute(
        u"INSERT INTO ozmel_deliveries (delivery_key, student, test, test_digest, computer, stored_at, "
        u"questions, correct, score, max_score, grade, late, file_name, result_file) "
        u"SELECT md5(i::text), 'Student ' || i, 'Bench', 'digest', 'kab-' || (i % 5), "
        u"timestamptz '2026-09-01' + i * interval '1 minute', 10, 3, 3, 10, 2, false, i || '.ozr', "
        u"decode('%1', 'hex') FROM generate_series(1, %2) AS i"_s
            .arg(QString::fromLatin1(classResultFile().toHex()))
            .arg(results),
        database);
}

void firstScreen(benchmark::State &state, int results)
{
    const QString database = u"journal_%1"_s.arg(results);
    // Once for the repetitions.
    static QSet<int> filled;
    // The library calls this function again for each repetition, and a second CREATE DATABASE of
    // the same name would fail. Only a successful fill is remembered.
    if (!filled.contains(results) && fillDatabase(database, results))
        filled.insert(results);
    if (!filled.contains(results)) {
        state.SkipWithError("no database");
        return;
    }
    QTemporaryDir emptyFolder;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<JournalWindow>(QStringList { emptyFolder.path() }, emptyFolder.path());
        // The unique_ptr owns the window, so closing must not delete it too.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // Gives the table its real size before the clock runs; the number of rows on a screen is
        // worked out from it.
        QApplication::processEvents();
        const QTableView &table = *window->table();
        state.ResumeTiming();
        window->openSchoolServer(settingsOf(database));
        // The first screen: as many rows as the table shows, laid out.
        const int screenRows = table.viewport()->height() / table.verticalHeader()->defaultSectionSize();
        // A viewport 600 pixels high with rows of 30 waits for 20 rows. The smaller of the two
        // numbers is taken because a table taller than all the results would never fill. Waiting
        // for events lets the thread sleep between arrivals.
        while (window->model()->rowCount() < std::min(screenRows, results))
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        state.PauseTiming();
        window.reset();
        // Destroying the window stays out of the figure. The timer must run again here, as the
        // next iteration or the end of the loop pauses it.
        state.ResumeTiming();
    }
}
void BM_FirstScreenOf1000(benchmark::State &state)
{
    firstScreen(state, 1000);
}
// Real time, because this thread sleeps while the server works and its processor time would leave
// that out. The repetitions yield the median that main() looks up by the bare function name.
BENCHMARK(BM_FirstScreenOf1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);

void BM_FirstScreenOf100000(benchmark::State &state)
{
    firstScreen(state, 100000);
}
BENCHMARK(BM_FirstScreenOf100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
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
    reporter.printRatio("  the school journal's first screen, 100,000 results / 1,000 (medians of three)",
        "BM_FirstScreenOf100000", "BM_FirstScreenOf1000", 1.5);
    // Nanoseconds to milliseconds: 250,000,000 becomes 250, held against a bound of 1000.
    RunFigures::printFigure("  the school journal's first screen, 100,000 results",
        reporter.nanoseconds("BM_FirstScreenOf100000") / 1e6, "ms", 1000.0);
    benchmark::Shutdown();
    return 0;
}
