// A class of 100 students in a browser in the remote testing window: from Пуск until every result
// is stored, against writing the same result files alone; the longest stall of the window's event
// loop meanwhile; and the memory each joined student costs. And the web server's heap under
// clients that pipeline requests for the page's script and never read the answers, against the
// same clients reading them.

#include "ClassroomSession.h"
#include "Cp1251.h"
#include "DirectoryEdit.h"
#include "FormatGrid.h"
#include "RunFigures.h"
#include "URemTesting.h"
#include "WebTestServer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <malloc.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int ClassSize = 100;
constexpr int Questions = 30;
constexpr int Variants = 4;

// The test that all the benchmarks here share. Questions 0, 10 and 20 carry the picture, so three
// of the thirty do, and variant 0 is the right answer throughout.
std::unique_ptr<TozmTest> classTest()
{
    auto test = std::make_unique<TozmTest>();
    test->setTestName(*toCp1251(u"Контрольная"_s));
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (int question = 0; question < Questions; ++question) {
        TQuest &quest = test->GetQuest(test->AddQuest());
        quest.SetText(*toCp1251(u"Вопрос %1: какой из ответов верен?"_s.arg(question)));
        for (int variant = 0; variant < Variants; ++variant)
            quest.AddAnswer(*toCp1251(u"Ответ %1"_s.arg(variant)), variant == 0 ? 1 : 0);
        if (question % 10 == 0)
            quest.Picture().setImage(picture);
    }
    return test;
}

// Keeps the event loop turning between checks, since the pages and the window live on this thread
// and neither would move on if it blocked. There is no time limit: the condition has to come true.
template<typename Condition> void waitUntil(Condition condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The page's side, as little of it as the run needs: joins, answers every question once the test
// starts and finishes; it keeps only what it must.
class Page
{
public:
    // The handlers are connected before the socket opens, so no signal is missed. They capture
    // this, so a page must stay at its address while its socket lives; the benchmark therefore
    // holds pages by pointer.
    Page(quint16 port, const QString &name, const QString &code)
    {
        QObject::connect(&m_socket, &QWebSocket::connected, &m_socket, [this, name, code] {
            send({ { u"t"_s, u"join"_s }, { u"name"_s, name }, { u"code"_s, code } });
        });
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString &text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = message.value(u"t"_s).toString();
            // Answers go out together but finish waits for the last acknowledgement. The count
            // equals 30 just once, so finish is sent once.
            if (type == u"state"_s)
                onState(message);
            else if (type == u"ack"_s && ++m_acks == Questions)
                send({ { u"t"_s, u"finish"_s } });
        });
        m_socket.open(QUrl(u"ws://127.0.0.1:%1/ws"_s.arg(port)));
    }

    // The phase is empty until the first state message that names one, which is taken as the sign
    // that the join was accepted.
    bool joined() const { return !m_phase.isEmpty(); }
    bool stored() const { return m_stored; }

private:
    void send(const QJsonObject &message)
    {
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }
    void onState(const QJsonObject &message)
    {
        const QString phase = message.value(u"phase"_s).toString();
        // Acts only on the change into testing; a repeated state message would otherwise send all
        // the answers again. The number n runs from 1: the last question has q 29, a 29 % 4 = 1
        // and n 30.
        if (phase == u"testing"_s && m_phase != phase) {
            for (int position = 0; position < Questions; ++position)
                send({ { u"t"_s, u"answer"_s }, { u"q"_s, position }, { u"a"_s, position % Variants },
                    { u"n"_s, position + 1 } });
        }
        m_phase = phase;
        m_stored = message.value(u"result"_s).toString() == u"stored"_s;
    }

    QWebSocket m_socket;
    QString m_phase;
    int m_acks = 0;
    bool m_stored = false;
};

qint64 heapInUse()
{
    // Blocks in use in the allocator's arenas plus those it mapped separately; large buffers are
    // often mapped and would be missed without the second term. The figure covers the whole
    // process, so it takes in both ends of a connection.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// The results alone: each student's result file written once.
void BM_PlainResultFiles(benchmark::State &state)
{
    const auto test = classTest();
    QTemporaryDir dir;
    // Runs on across iterations, so each save makes a new file and never overwrites one: three
    // iterations write plain-0 to plain-299.
    int counter = 0;
    for (auto _ : state) {
        for (int student = 0; student < ClassSize; ++student) {
            TozmTest result;
            result.Assign(*test);
            result.setStudName(QByteArray("Student ") + QByteArray::number(student));
            result.SaveToFile(dir.filePath(u"plain-%1.ozr"_s.arg(counter++)));
        }
    }
}

void BM_ClassInBrowsers(benchmark::State &state)
{
    const auto test = classTest();
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the window, so the folder outlives it and is still there for whatever
        // the window writes.
        QTemporaryDir dir;
        TFRemTesting window(*test, nullptr, { QHostAddress::LocalHost, 0, steadyNow, 0 });
        window.findChild<DirectoryEdit *>(u"DE"_s)->setText(dir.path());
        window.findChild<QSpinBox *>(u"placesEdit"_s)->setValue(ClassSize);
        window.show();
        // Taken once the window is up, so that its own memory is not charged to the students.
        const qint64 heapBefore = heapInUse();
        std::vector<std::unique_ptr<Page>> pages;
        for (int student = 0; student < ClassSize; ++student)
            pages.push_back(std::make_unique<Page>(
                window.webServer().port(), u"Учащийся %1"_s.arg(student), window.webServer().joinCode()));
        waitUntil([&] {
            return std::all_of(pages.cbegin(), pages.cend(), [](const auto &p) { return p->joined(); });
        });
        // The growth shared out over the class: 10 MiB for 100 students is 102.4 KiB each. Each
        // iteration overwrites the counter, so the last one is reported.
        state.counters["heap_per_session_kib"] = double(heapInUse() - heapBefore) / ClassSize / 1024;

        QElapsedTimer sinceLastTurn;
        qint64 longestStall = 0;
        // A timer of interval 0 fires on every turn of the event loop, so the time between two
        // firings is how long that turn took. A handler that holds the thread for 70 ms shows as a
        // gap of at least 70.
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout, &turns,
            [&] { longestStall = qMax(longestStall, sinceLastTurn.restart()); });
        sinceLastTurn.start();
        turns.start();
        state.ResumeTiming();
        // The clock covers the start, the answers of all the pages and the storing, up to the
        // moment when the last page has been told that its result is stored.
        window.findChild<QAction *>(u"Ac_TStart"_s)->trigger();
        waitUntil([&] {
            return std::all_of(pages.cbegin(), pages.cend(), [](const auto &p) { return p->stored(); });
        });
        state.PauseTiming();
        turns.stop();
        state.counters["longest_stall_ms"] = double(longestStall);
        window.findChild<QAction *>(u"Ac_TStop"_s)->trigger();
        // The pages go while the window and its server still exist, outside the measured time.
        pages.clear();
        state.ResumeTiming();
    }
}

// Twenty connections that keep asking for the page's script, pipelined, for three seconds, each
// opened again when the server closes it: the peak of the heap above where it started.
void BM_PipelinedClients(benchmark::State &state)
{
    // The benchmark's argument: 1 for clients that read the answers, 0 for those that never do.
    const bool reading = state.range(0) != 0;
    const auto test = classTest();
    // One batch is 200 requests of 34 bytes, 6,800 bytes in all, written without waiting for an
    // answer.
    QByteArray requests;
    for (int request = 0; request < 200; ++request)
        requests += "GET /page.js HTTP/1.1\r\nHost: x\r\n\r\n";
    for (auto _ : state) {
        ClassroomSession session(*test);
        WebTestServer server(*test, session);
        server.listen(QHostAddress::LocalHost, 0);
        const auto open = [&] {
            auto client = std::make_unique<QTcpSocket>();
            // A never-reading client takes nothing from the network, so the server's answers pile up.
            if (!reading)
                client->setReadBufferSize(1);
            // Returns at once; the connection is completed by the event processing in the loop
            // below.
            client->connectToHost(QHostAddress::LocalHost, server.port());
            return client;
        };
        const qint64 heapBefore = heapInUse();
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        for (int client = 0; client < 20; ++client)
            clients.push_back(open());
        qint64 peak = 0;
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 3000) {
            for (auto &client : clients) {
                // A client the server has closed is replaced by a new one, and the assignment
                // destroys the old socket. One still connecting is left alone until a later turn.
                if (client->state() == QAbstractSocket::UnconnectedState)
                    client = open();
                else if (client->state() == QAbstractSocket::ConnectedState && client->bytesToWrite() == 0)
                    client->write(requests);
                // The bytes are thrown away; taking them is what lets the server go on sending.
                if (reading)
                    client->readAll();
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Sampled after every turn, because the heap may have shrunk again by the end. The
            // clients' own buffers are in the same heap; a new batch is written only when the last
            // has left, which keeps them small.
            peak = qMax(peak, heapInUse() - heapBefore);
        }
        state.counters["peak_heap_mib"] = double(peak) / (1 << 20);
    }
}

// Without repetitions there is no median, so the figures are kept under the full name, which
// includes the argument, the iteration count and the real_time mark. printRatios() spells these
// names out: changing a count here means changing it there, or the lookup gives 0.
BENCHMARK(BM_PlainResultFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ClassInBrowsers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PipelinedClients)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void printRatios(const RunFigures &figures)
{
    const std::string window = "BM_ClassInBrowsers/iterations:3/real_time";
    std::printf("\nAgainst the baselines of this run:\n");
    figures.printRatio("Пуск until 100 browser results are stored / the result files written alone", window,
        "BM_PlainResultFiles/iterations:3/real_time", 3.0);
    RunFigures::printFigure(
        "  longest event-loop stall meanwhile", figures.counter(window, "longest_stall_ms"), "ms", 100.0);
    RunFigures::printFigure("  heap per joined browser student, both ends of its connection",
        figures.counter(window, "heap_per_session_kib"), "KiB", 200.0);
    // The first number in the name is the benchmark's argument, so 0 is the run whose clients
    // never read and 1 is its baseline.
    const std::string neverReading = "BM_PipelinedClients/0/iterations:1/real_time";
    figures.printCounterRatio("  peak heap, 20 pipelining clients that never read / the same clients reading",
        neverReading, "BM_PipelinedClients/1/iterations:1/real_time", "peak_heap_mib", std::nullopt);
    RunFigures::printFigure("  peak heap with never-reading clients",
        figures.counter(neverReading, "peak_heap_mib"), "MiB", 64.0);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the application is constructed, so that the window needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The reporter has its figures only once the benchmarks have run, so the ratios come after
    // them.
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
