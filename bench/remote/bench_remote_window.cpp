// The remote testing window while three students return a 50 MB result each at the same moment:
// the longest stall of the window's event loop, and the time until all three results are stored
// against writing the same bytes with plain file I/O. Run by hand: bench_remote_window.

#include "DirectoryEdit.h"
#include "FormatGrid.h"
#include "RemoteProtocol.h"
#include "RemoteServer.h"
#include "UGenOzmel.h"
#include "URemTesting.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype ResultBytes = 50 << 20;
constexpr int Students = 3;

// A test of about 50 MB: questions with large pictures, as a test with photographs would be.
std::unique_ptr<TozmTest> largeTest()
{
    auto test = std::make_unique<TozmTest>();
    test->SetTestName("Pictures");
    for (int i = 0; makeTestFrame(*test).size() < ResultBytes; ++i) {
        TQuest &quest = test->GetQuest(test->AddQuest());
        quest.SetText("Which one?");
        quest.AddAnswer("This", 1);
        quest.AddAnswer("That", 0);
        quest.SetChosen(-1);
        QImage image(2048, 1024, QImage::Format_RGB32);
        image.fill(QColor(i * 20 % 256, 100, 200));
        quest.Picture().setImage(image);
    }
    return test;
}

QByteArray resultsFrame(const TozmTest &test)
{
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    test.SaveToStream(stream);
    return makeFrame(rmResults, stream.data());
}

// Tells the student threads to send, one round at a time.
class StartSignal
{
public:
    void fire()
    {
        const std::lock_guard lock(m_mutex);
        ++m_round;
        m_changed.notify_all();
    }
    // False once the run is over.
    bool wait(int &seen)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_round > seen || m_over; });
        seen = m_round;
        return !m_over;
    }
    void end()
    {
        const std::lock_guard lock(m_mutex);
        m_over = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_round = 0;
    bool m_over = false;
};

// A student program on a thread of its own with a blocking socket, so that its sending does not
// run on the window's event loop.
class StudentThread
{
public:
    StudentThread(quint16 port, QByteArray name, const QByteArray &results, StartSignal &start)
        : m_thread([this, port, name, &results, &start] { run(port, name, results, start); })
    {
    }
    ~StudentThread() { m_thread.join(); }

    bool holdsTest() const { return m_holdsTest; }

private:
    // The next frame's code, its body read and dropped.
    static qint32 readFrame(QTcpSocket &socket)
    {
        auto readExactly = [&](qint64 size) {
            QByteArray bytes;
            while (bytes.size() < size) {
                if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(60000))
                    return QByteArray();
                bytes += socket.read(size - bytes.size());
            }
            return bytes;
        };
        const QByteArray length = readExactly(FrameLengthSize);
        if (length.size() < FrameLengthSize)
            return -1;
        const QByteArray body = readExactly(qFromLittleEndian<qint32>(length.constData()));
        return body.size() < MsgCodeSize ? -1 : frameCode(body);
    }

    void run(quint16 port, const QByteArray &name, const QByteArray &results, StartSignal &start)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected())
            return;
        socket.write(makeFrame(rmStudentName, QByteArray(1, char(name.size())) + name));
        for (qint32 code = 0; code != rmTest; code = readFrame(socket)) {
            if (code < 0)
                return;
        }
        m_holdsTest = true;
        for (int round = 0; start.wait(round);) {
            socket.write(results);
            while (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(60000);
            for (qint32 code = 0; code != rmResultsTaken; code = readFrame(socket)) {
                if (code < 0)
                    return;
            }
        }
    }

    std::atomic<bool> m_holdsTest = false;
    std::thread m_thread;
};

int storedCount(const TTEZFormatStringGrid &grid)
{
    int stored = 0;
    for (int row = 1; row < grid.RowCount(); ++row)
        stored += grid.cellText(1, row) == u"Успешное завершение"_s;
    return stored;
}

template<typename Ready> void waitUntil(Ready ready)
{
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_PlainWrite(benchmark::State &state)
{
    const auto test = largeTest();
    QTemporaryDir dir;
    const QString sample = dir.filePath(u"sample.ozr"_s);
    test->SaveToFile(sample);
    QFile file(sample);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    int counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < Students; ++i) {
            QFile out(dir.filePath(u"plain-%1.ozr"_s.arg(counter++)));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            out.flush();
            ::fsync(out.handle());
        }
    }
    state.SetBytesProcessed(state.iterations() * Students * bytes.size());
}

void BM_ResultsStoredByWindow(benchmark::State &state)
{
    const auto test = largeTest();
    QTemporaryDir dir;
    TFRemTesting window(*test, nullptr, { QHostAddress::LocalHost, 0, steadyNow });
    window.findChild<DirectoryEdit *>(u"DE"_s)->setText(dir.path());
    window.show();
    auto *grid = window.findChild<TTEZFormatStringGrid *>(u"SGrid"_s);

    const QByteArray results = resultsFrame(*test);
    StartSignal start;
    std::vector<std::unique_ptr<StudentThread>> students;
    for (int i = 0; i < Students; ++i)
        students.push_back(std::make_unique<StudentThread>(
            window.server().serverPort(), QByteArray("Student ") + char('A' + i), results, start));
    waitUntil([&] {
        return std::all_of(students.cbegin(), students.cend(), [](const auto &s) { return s->holdsTest(); });
    });

    // The longest time between two turns of the event loop while the results come in.
    QElapsedTimer sinceLastTurn;
    qint64 longestStall = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, &turns,
        [&] { longestStall = qMax(longestStall, sinceLastTurn.restart()); });

    for (auto _ : state) {
        sinceLastTurn.start();
        turns.start();
        start.fire();
        waitUntil([&] { return storedCount(*grid) == Students; });
        turns.stop();
        state.PauseTiming();
        for (int row = 1; row < grid->RowCount(); ++row)
            grid->SetCellText(1, row, QString());
        state.ResumeTiming();
    }
    start.end();
    students.clear();
    state.counters["longest_stall_ms"] = double(longestStall);
    state.SetBytesProcessed(state.iterations() * Students * results.size());
}

BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ResultsStoredByWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            m_time[run.benchmark_name()] = run.GetAdjustedRealTime();
            if (const auto stall = run.counters.find("longest_stall_ms"); stall != run.counters.end())
                m_stall = stall->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios()
    {
        const double ratio = m_time["BM_ResultsStoredByWindow/iterations:3/real_time"]
            / m_time["BM_PlainWrite/iterations:3/real_time"];
        std::printf("\nAgainst the baselines of this run:\n");
        std::printf("  three 50 MB results stored by the window / plain file writes: %.2f (target at most "
                    "2.0: %s)\n",
            ratio, ratio <= 2.0 ? "met" : "missed");
        std::printf("  longest event-loop stall while they arrive: %.0f ms (target under 100 ms: %s)\n",
            m_stall, m_stall < 100 ? "met" : "missed");
    }

private:
    std::map<std::string, double> m_time;
    double m_stall = 0;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
