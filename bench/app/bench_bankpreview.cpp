// The import preview over a bank of 200 MB (GIFT, 1.5 million questions) and over one of 60,000
// questions: the longest stall of the window's event loop from opening the preview until it shows
// what the bank gives (for the big one the refusal at the question beyond the test's limit, for the
// other its 60,000 questions), and then while the points are changed.

#include "BankImportPreview.h"

#include "RunFigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const QByteArray question
    = u"Вопрос с текстом обычной длины? {=верный ответ ~неверный ~ещё один}\n\n"_s.toUtf8();

// A bank of at least `bytes` of that question; empty when it cannot be written.
QString writeBank(const QString &name, qint64 bytes)
{
    static QTemporaryDir dir;
    const QString file = dir.filePath(name);
    QFile bank(file);
    if (!bank.open(QIODevice::WriteOnly))
        return {};
    QByteArray piece;
    for (int i = 0; i < 10000; ++i)
        piece += question;
    for (qint64 written = 0; written < bytes; written += piece.size()) {
        if (bank.write(piece.left(std::min<qint64>(piece.size(), bytes - written))) <= 0)
            return {};
    }
    return file;
}

// The banks, written once per run: 200 MB, and 60,000 questions.
const QString &bankFile(int index)
{
    static const QString files[] = { writeBank(u"big.gift"_s, 200LL * 1000 * 1000),
        writeBank(u"60000.gift"_s, qint64(question.size()) * 60000) };
    return files[index];
}

// Runs the event loop until the preview has shown its lists; the longest time between two turns of
// the loop meanwhile, in milliseconds.
qint64 longestStallUntilLoaded(BankImportPreview &preview)
{
    QElapsedTimer sinceLastTurn;
    qint64 longest = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(
        &turns, &QTimer::timeout, &turns, [&] { longest = std::max(longest, sinceLastTurn.restart()); });
    sinceLastTurn.start();
    turns.start();
    while (preview.loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    longest = std::max(longest, sinceLastTurn.elapsed());
    return longest;
}

void BM_PreviewOfABigBank(benchmark::State &state)
{
    const QString &bank = bankFile(int(state.range(0)));
    if (bank.isEmpty()) {
        state.SkipWithError("cannot write the bank");
        return;
    }
    qint64 opening = 0;
    qint64 pointsChanged = 0;
    for (auto _ : state) {
        QElapsedTimer constructing;
        constructing.start();
        BankImportPreview preview(bank, BankFormat::Gift, false, nullptr);
        preview.show();
        opening = std::max(opening, constructing.elapsed() + longestStallUntilLoaded(preview));
        preview.pointsBox->setValue(2);
        pointsChanged = std::max(pointsChanged, longestStallUntilLoaded(preview));
    }
    state.counters["opening_stall_ms"] = double(opening);
    state.counters["points_stall_ms"] = double(pointsChanged);
}

BENCHMARK(BM_PreviewOfABigBank)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures figures;
    benchmark::RunSpecifiedBenchmarks(&figures);
    const std::pair<const char *, std::string> banks[]
        = { { "a 200 MB bank", "BM_PreviewOfABigBank/0/iterations:3/real_time" },
              { "60,000 questions", "BM_PreviewOfABigBank/1/iterations:3/real_time" } };
    for (const auto &[bank, run] : banks) {
        for (const auto &[what, counter] : { std::pair { "opening the preview", "opening_stall_ms" },
                 std::pair { "changing the points", "points_stall_ms" } }) {
            const double stall = figures.counter(run, counter);
            std::printf(
                "longest stall of the import preview over %s while %s: %.0f ms (target: under 100 ms, %s)\n",
                bank, what, stall, stall < 100 ? "met" : "missed");
        }
    }
    benchmark::Shutdown();
    return 0;
}
