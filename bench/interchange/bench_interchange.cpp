// Importing a question bank of 10,000 questions from GIFT against loading the same test from its
// .ozt file, both from disk into a fresh test. Prints the figure as a ratio to its baseline.

#include "BankFormat.h"
#include "Cp1251.h"
#include "GiftWriter.h"
#include "UGenOzmel.h"

#include "RunFigures.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int questions = 10000;
constexpr int variantsPerQuest = 5;

struct Files
{
    QTemporaryDir dir;
    QString ozt;
    QString gift;
};

// The test, as .ozt and as GIFT, written once per run.
const Files &files()
{
    static Files written = [] {
        Files result;
        TozmTest test;
        test.setTestName(toCp1251(u"Большой тест"_s).value());
        for (int i = 0; i < questions; ++i) {
            TQuest &quest = test.GetQuest(test.AddQuest());
            quest.SetText(
                toCp1251(u"Вопрос номер %1 с текстом обычной длины\r\nи второй строкой"_s.arg(i + 1))
                    .value());
            for (int v = 0; v < variantsPerQuest; ++v)
                quest.AddAnswer(toCp1251(u"Вариант ответа %1"_s.arg(v + 1)).value(), v == 0 ? 2 : v % 2);
        }
        result.ozt = result.dir.filePath(u"test.ozt"_s);
        result.gift = result.dir.filePath(u"test.gift"_s);
        QFile gift(result.gift);
        BankReport report;
        const QByteArray text = giftText(test, report).toUtf8();
        if (test.SaveToFile(result.ozt) != rcOk || !gift.open(QIODevice::WriteOnly)
            || gift.write(text) != text.size())
            std::fprintf(stderr, "cannot write the sample files\n");
        return result;
    }();
    return written;
}

void BM_LoadOzt(benchmark::State &state)
{
    const QString path = files().ozt;
    for (auto _ : state) {
        TozmTest test;
        benchmark::DoNotOptimize(test.LoadFromFile(path));
    }
}

void BM_ImportGift(benchmark::State &state)
{
    const QString path = files().gift;
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the GIFT file");
            return;
        }
        TozmTest test;
        const BankReport report = importBank(BankFormat::Gift, file, {}, test);
        if (report.taken != questions) {
            state.SkipWithError("the GIFT file was not taken whole");
            return;
        }
    }
}

BENCHMARK(BM_LoadOzt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_ImportGift)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio(
        "10,000 questions imported from GIFT / loaded from .ozt", "BM_ImportGift", "BM_LoadOzt", "at most 2");
    benchmark::Shutdown();
    return 0;
}
