// The remote testing window while students return their results at the same moment: three of
// 50 MB, and a class of thirty of 5 MB. Prints the longest stall of the window's event loop, the
// time until all results are stored against writing the same bytes with plain file I/O, for the
// class also the time from Пуск until every student holds rmStart, the time to hand the test to
// the class against a plain transfer of the same bytes, and the memory each served student takes.
// Run by hand: bench_remote_window.

#include "DirectoryEdit.h"
#include "FormatGrid.h"
#include "RemoteProtocol.h"
#include "RemoteServer.h"
#include "UGenOzmel.h"
#include "URemTesting.h"

#include "RunFigures.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <atomic>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A test of about `bytes`: questions with large pictures, as a test with photographs would be.
std::unique_ptr<TozmTest> largeTest(qsizetype bytes)
{
    auto test = std::make_unique<TozmTest>();
    test->setTestName("Pictures");
    // The frame is built anew for each check, so callers do this outside their timed loops. The
    // size passed in is the least the frame will have.
    for (int i = 0; makeTestFrame(*test).size() < bytes; ++i) {
        TQuest &quest = test->GetQuest(test->AddQuest());
        quest.SetText("Which one?");
        quest.AddAnswer("This", 1);
        quest.AddAnswer("That", 0);
        quest.SetChosen(-1);
        QImage image(1024, 512, QImage::Format_RGB32);
        // The red value steps by 20 and wraps at 256, so question 12 gets 240 and question 13 gets
        // 4.
        image.fill(QColor(i * 20 % 256, 100, 200));
        quest.Picture().setImage(image);
    }
    return test;
}

// The saved test itself serves as the results. The frame is made once and the student threads
// share it by reference.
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
    // Raises a round number instead of setting a flag, so a thread that is not waiting yet still
    // finds the new round when it gets there.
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
    // The thread starts here. It has its own copies of the port and the name, but results and
    // start are references and must outlive this object.
    StudentThread(quint16 port, QByteArray name, const QByteArray &results, StartSignal &start)
        : m_thread([this, port, name, &results, &start] { run(port, name, results, start); })
    {
    }
    // Waits for run to return, so StartSignal::end must come first when the thread is waiting for
    // a round.
    ~StudentThread() { m_thread.join(); }

    bool holdsTest() const { return m_holdsTest; }
    bool started() const { return m_started; }

private:
    // The next frame's code, its body read and dropped.
    static qint32 readFrame(QTcpSocket &socket)
    {
        // Collects size bytes over as many reads as it takes. When nothing arrives for 60 seconds
        // or the connection ends, it returns an empty array, which the callers recognise as too
        // short.
        auto readExactly = [&](qint64 size) {
            QByteArray bytes;
            while (bytes.size() < size) {
                // waitForReadyRead waits for new data, so bytes already in the buffer have to be
                // checked for first.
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
        // A body too short to hold a code is reported as -1, like a lost connection.
        return body.size() < MsgCodeSize ? -1 : frameCode(body);
    }

    void run(quint16 port, const QByteArray &name, const QByteArray &results, StartSignal &start)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected())
            return;
        // The name goes out after a byte with its length: "Student 7" is preceded by 9. The name
        // must therefore fit a one-byte length.
        socket.write(makeFrame(rmStudentName, QByteArray(1, char(name.size())) + name));
        // Starting from 0 makes the loop read at least one frame. Frames with other codes are
        // dropped until the test arrives.
        for (qint32 code = 0; code != rmTest; code = readFrame(socket)) {
            if (code < 0)
                return;
        }
        // Set once the whole frame has been read, so holdsTest means that the last byte of the
        // test is here.
        m_holdsTest = true;
        socket.write(makeFrame(rmReady));
        for (qint32 code = 0; code != rmStart; code = readFrame(socket)) {
            if (code < 0)
                return;
        }
        m_started = true;
        for (int round = 0; start.wait(round);) {
            socket.write(results);
            // This thread has no event loop, so waiting is what makes the socket send its queued
            // bytes.
            while (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(60000);
            // The reply is read before the next round, so it cannot be mistaken for the answer to
            // later results.
            for (qint32 code = 0; code != rmResultsTaken; code = readFrame(socket)) {
                if (code < 0)
                    return;
            }
        }
    }

    // Written by the student's thread and read by the window's thread while it waits.
    std::atomic<bool> m_holdsTest = false;
    std::atomic<bool> m_started = false;
    // Declared last, so the flags above are initialised before the thread that sets them starts.
    std::thread m_thread;
};

// Counts the rows whose text in column 1 equals the status exactly, starting after row 0. The
// wording here must match what the window writes, or the waits built on it would not end.
int storedCount(const TTEZFormatStringGrid &grid, const QString &status = u"Успешное завершение"_s)
{
    int count = 0;
    for (int row = 1; row < grid.RowCount(); ++row)
        count += grid.cellText(1, row) == status;
    return count;
}

// The 10 ms limit returns control to the condition even when events keep coming.
template<typename Ready> void waitUntil(Ready ready)
{
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_PlainWrite(benchmark::State &state)
{
    const int classSize = int(state.range(0));
    // The second argument is in megabytes, so 5 becomes 5,242,880 bytes.
    const auto test = largeTest(state.range(1) << 20);
    QTemporaryDir dir;
    const QString sample = dir.filePath(u"sample.ozr"_s);
    test->SaveToFile(sample);
    QFile file(sample);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    // Gives each write a file of its own: 30 results over 3 iterations make plain-0 to plain-89,
    // and none overwrites another.
    int counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < classSize; ++i) {
            QFile out(dir.filePath(u"plain-%1.ozr"_s.arg(counter++)));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
            // fsync covers what the kernel has been given, so QFile's own buffer must be flushed
            // before it.
            out.flush();
            ::fsync(out.handle());
        }
    }
    state.SetBytesProcessed(state.iterations() * classSize * bytes.size());
}

qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

void BM_ResultsStoredByWindow(benchmark::State &state)
{
    const int classSize = int(state.range(0));
    const auto test = largeTest(state.range(1) << 20);
    // Declared before the window, so the directory is removed after the window is gone.
    QTemporaryDir dir;
    TFRemTesting window(*test, nullptr, { QHostAddress::LocalHost, 0, steadyNow, 0 });
    // The children are found by object name and used without a check, so these names must match
    // those the window gives them.
    window.findChild<DirectoryEdit *>(u"DE"_s)->setText(dir.path());
    window.findChild<QSpinBox *>(u"placesEdit"_s)->setValue(classSize);
    window.show();
    auto *grid = window.findChild<TTEZFormatStringGrid *>(u"SGrid"_s);

    const QByteArray results = resultsFrame(*test);
    // The results and the signal are declared before the students, who hold references to them.
    StartSignal start;
    std::vector<std::unique_ptr<StudentThread>> students;
    const qint64 heapBefore = heapInUse();
    // Runs from before the first connection until the last student holds the test, so it includes
    // connecting and naming.
    QElapsedTimer handOut;
    handOut.start();
    for (int i = 0; i < classSize; ++i)
        students.push_back(std::make_unique<StudentThread>(
            window.server().serverPort(), QByteArray("Student ") + QByteArray::number(i), results, start));
    // The server runs on this thread, so the event loop must keep turning while the students wait
    // for their frames.
    waitUntil([&] {
        return std::all_of(students.cbegin(), students.cend(), [](const auto &s) { return s->holdsTest(); });
    });
    state.counters["hand_out_ms"] = double(handOut.elapsed());
    state.counters["heap_per_student_kib"] = double(heapInUse() - heapBefore) / classSize / 1024;
    // A student holds the test before the window has handled its rmReady. Starting must wait until
    // the grid shows the whole class as ready.
    waitUntil([&] { return storedCount(*grid, u"Готов к тестированию"_s) == classSize; });
    QElapsedTimer toStart;
    toStart.start();
    window.findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    waitUntil([&] {
        return std::all_of(students.cbegin(), students.cend(), [](const auto &s) { return s->started(); });
    });
    state.counters["start_ms"] = double(toStart.elapsed());

    // The longest time between two turns of the event loop while the results come in.
    QElapsedTimer sinceLastTurn;
    // The largest value over all rounds, as it is not reset between them.
    qint64 longestStall = 0;
    QTimer turns;
    // With interval 0 the timer fires at each turn of the event loop, and restart returns the time
    // since the turn before. Turns at 0, 4 and 30 ms give a longest stall of 26 ms.
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, &turns,
        [&] { longestStall = qMax(longestStall, sinceLastTurn.restart()); });

    for (auto _ : state) {
        // Restarted for each round, so the time spent clearing the grid is not taken for a stall.
        sinceLastTurn.start();
        turns.start();
        start.fire();
        waitUntil([&] { return storedCount(*grid) == classSize; });
        turns.stop();
        state.PauseTiming();
        // Clears the statuses, untimed, so the next round waits for new ones. If they stayed,
        // storedCount would match at once and the round would end before its results were stored.
        for (int row = 1; row < grid->RowCount(); ++row)
            grid->SetCellText(1, row, QString());
        state.ResumeTiming();
    }
    // The order matters: clearing the students joins their threads, which leave their loop only
    // after the signal has ended.
    start.end();
    students.clear();
    state.counters["longest_stall_ms"] = double(longestStall);
    state.SetBytesProcessed(state.iterations() * classSize * results.size());
}

// The least a server does to hand a test out: one write of the frame to each connection, read by
// clients on threads of their own.
void BM_PlainHandOut(benchmark::State &state)
{
    const int classSize = int(state.range(0));
    const QByteArray frame = makeTestFrame(*largeTest(state.range(1) << 20));
    for (auto _ : state) {
        // Server, threads and connections are made inside the iteration, because the hand-out time
        // this is compared with also includes connecting.
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        std::atomic<int> received = 0;
        std::vector<std::thread> clients;
        for (int i = 0; i < classSize; ++i)
            clients.emplace_back([&, port = server.serverPort()] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port);
                socket.waitForConnected();
                qint64 got = 0;
                // A client that gets no data for 60 seconds gives up and is still counted below,
                // so the wait on this thread comes to an end.
                while (got < frame.size() && socket.waitForReadyRead(60000))
                    got += socket.skip(socket.bytesAvailable());
                ++received;
            });
        // Declared after the server and so destroyed before it, which keeps the server from
        // deleting its child sockets first.
        std::vector<std::unique_ptr<QTcpSocket>> accepted;
        waitUntil([&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                accepted.emplace_back(socket);
                socket->write(frame);
            }
            return received == classSize;
        });
        // The threads use locals of this iteration and must have finished before those go out of
        // scope.
        for (std::thread &client : clients)
            client.join();
    }
}

// Arguments: students, megabytes of each result.
BENCHMARK(BM_PlainWrite)
    ->Args({ 3, 50 })
    ->Args({ 30, 5 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_ResultsStoredByWindow)
    ->Args({ 3, 50 })
    ->Args({ 30, 5 })
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
// Runs for the class of thirty alone, which is why printRatios compares the hand-out for that
// class and not for the three students.
BENCHMARK(BM_PlainHandOut)->Args({ 30, 5 })->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Prints how the window stored one class of results against plain file writes.
void printClass(const RunFigures &figures, const std::string &args, const char *what, double longestStallMs)
{
    // Arguments, iteration count and real_time are parts of the run's name, so this text must
    // follow the registrations above: 30/5 gives
    // BM_ResultsStoredByWindow/30/5/iterations:3/real_time.
    const std::string window = "BM_ResultsStoredByWindow/" + args + "/iterations:3/real_time";
    const std::string label = "  " + std::string(what) + " stored by the window / plain file writes";
    figures.printRatio(label.c_str(), window, "BM_PlainWrite/" + args + "/iterations:3/real_time", 1.5);
    const std::string stall = "  longest event-loop stall while " + std::string(what) + " arrive";
    RunFigures::printFigure(stall.c_str(), figures.counter(window, "longest_stall_ms"), "ms", longestStallMs);
}

void printRatios(const RunFigures &figures)
{
    std::printf("\nAgainst the baselines of this run:\n");
    printClass(figures, "3/50", "three 50 MB results", 20.0);
    printClass(figures, "30/5", "thirty 5 MB results", 100.0);
    const std::string window = "BM_ResultsStoredByWindow/30/5/iterations:3/real_time";
    const double handOut = figures.counter(window, "hand_out_ms");
    // Nanoseconds become milliseconds to match hand_out_ms: 250,000,000 ns is 250 ms, and a
    // hand-out of 400 ms then gives a ratio of 1.6.
    const double plain = figures.nanoseconds("BM_PlainHandOut/30/5/iterations:3/real_time") / 1e6;
    RunFigures::printFigure("  5 MB test handed to 30 students, with connecting and naming / plain transfer",
        handOut / plain, "", 2.0);
    RunFigures::printFigure("  5 MB test handed to 30 students", handOut, "ms", {});
    RunFigures::printFigure(
        "  Пуск until all 30 hold rmStart", figures.counter(window, "start_ms"), "ms", {});
    RunFigures::printFigure("  heap per served student holding the test",
        figures.counter(window, "heap_per_student_kib"), "KiB", {});
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    // With offscreen the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
