// Receiving and sending speed of the remote protocol layer, and the memory an idle connection
// takes, each against a baseline measured in the same run. Run by hand: bench_remote.

#include "FrameReceiver.h"
#include "RemoteProtocol.h"
#include "RemoteServer.h"
#include "SocketData.h"
#include "UGenOzmel.h"

#include "RunFigures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// 16 MiB, so the four large frames make a stream of a little over 64 MiB.
constexpr qsizetype LargePayload = 16 << 20;
constexpr int LargeFrameCount = 4;
constexpr int SmallFrameCount = 100000;
constexpr qsizetype TestBytes = 50 << 20;
constexpr int Clients = 3;
constexpr int IdleConnections = 200;
// A room's worth of connections that never name themselves, each claiming a long frame and sending
// all of it but the last bytes.
constexpr int NamelessConnections = 250;
constexpr qint32 NamelessClaim = 16 << 20;

// The frame is built once and appended count times, so the frames in the stream are identical.
QByteArray repeatedFrames(int count, qsizetype payloadSize)
{
    QByteArray stream;
    const QByteArray frame = makeFrame(rmResults, QByteArray(payloadSize, 'x'));
    for (int i = 0; i < count; ++i)
        stream += frame;
    return stream;
}

QByteArray smallFrames()
{
    QByteArray stream;
    // Even places hold a name and odd places a frame without a payload, 50,000 of each. The
    // leading byte 7 is the length of the name that follows it.
    for (int i = 0; i < SmallFrameCount; ++i)
        stream += i % 2 ? makeFrame(rmAlive)
                        : makeFrame(rmStudentName,
                            QByteArray("\x07"
                                       "Student"));
    return stream;
}

// The least any receiver does: read each length and copy each body into a block of its own.
void splitByHand(const QByteArray &stream)
{
    // The length does not count its own prefix, so each step moves on by both. The stream must
    // consist of whole frames, because the lengths are used as they stand.
    for (qsizetype at = 0; at < stream.size();) {
        const qint32 length = qFromLittleEndian<qint32>(stream.constData() + at);
        QByteArray body(length, Qt::Uninitialized);
        std::memcpy(body.data(), stream.constData() + at + FrameLengthSize, size_t(length));
        benchmark::DoNotOptimize(body.data());
        at += FrameLengthSize + length;
    }
}

// The buffer and the record are new at each call, so an iteration starts at the first byte with
// nothing left over from the one before. QByteArray shares its data, so setData does not add a
// copy of the stream to the time.
void receive(const QByteArray &stream)
{
    QBuffer source;
    source.setData(stream);
    source.open(QIODevice::ReadOnly);
    TSocketData record;
    receiveFrames(record, source, [](QByteArray body) {
        benchmark::DoNotOptimize(body.data());
        return true;
    });
}

void BM_LargeFramesCopied(benchmark::State &state)
{
    const QByteArray stream = repeatedFrames(LargeFrameCount, LargePayload);
    // The stream is built before the loop, so the time covers splitting and copying but not the
    // making of frames.
    for (auto _ : state)
        splitByHand(stream);
    state.SetBytesProcessed(state.iterations() * stream.size());
}

void BM_LargeFramesReceived(benchmark::State &state)
{
    const QByteArray stream = repeatedFrames(LargeFrameCount, LargePayload);
    for (auto _ : state)
        receive(stream);
    state.SetBytesProcessed(state.iterations() * stream.size());
}

void BM_SmallFramesCopied(benchmark::State &state)
{
    const QByteArray stream = smallFrames();
    for (auto _ : state)
        splitByHand(stream);
    // Counts frames rather than bytes, as the cost per frame matters more than the copying when
    // bodies are this small.
    state.SetItemsProcessed(state.iterations() * SmallFrameCount);
}

void BM_SmallFramesReceived(benchmark::State &state)
{
    const QByteArray stream = smallFrames();
    for (auto _ : state)
        receive(stream);
    // Google Benchmark turns this into the items_per_second counter, which printRatios looks up by
    // that name.
    state.SetItemsProcessed(state.iterations() * SmallFrameCount);
}

// A test of about 50 MB: questions with large pictures, as a test with photographs would be.
std::unique_ptr<TozmTest> largeTest()
{
    auto test = std::make_unique<TozmTest>();
    test->setTestName("Pictures");
    // The condition builds the whole frame again to learn its size, so this is slow and belongs
    // outside timed loops. It stops at the first question that reaches TestBytes, so the frame may
    // be larger than that by part of a question.
    for (int i = 0; makeTestFrame(*test).size() < TestBytes; ++i) {
        TQuest &quest = test->GetQuest(test->AddQuest());
        quest.SetText("Which one?");
        quest.AddAnswer("This", 1);
        QImage image(2048, 1024, QImage::Format_RGB32);
        image.fill(QColor(i * 20 % 256, 100, 200));
        quest.Picture().setImage(image);
    }
    return test;
}

// Loopback clients that count what they receive.
class Receivers
{
public:
    // The server must already be listening. The system completes a connection to a listening
    // socket by itself, so waitForConnected can succeed before the server's side has run on this
    // same thread. The handlers keep a pointer to this object, so it must stay where it was built.
    explicit Receivers(quint16 port)
    {
        for (int i = 0; i < Clients; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            // skip drops the bytes and returns how many there were, so received data does not pile
            // up in the clients.
            QObject::connect(socket.get(), &QTcpSocket::readyRead, socket.get(),
                [this, raw = socket.get()] { m_received += raw->skip(raw->bytesAvailable()); });
            socket->connectToHost(QHostAddress::LocalHost, port);
            socket->waitForConnected();
            m_sockets.push_back(std::move(socket));
        }
    }
    // Runs the event loop until the clients together have received total bytes, then clears the
    // count for the next round. The total must cover the whole round: bytes that arrive later
    // would be counted towards the next one. For three clients and a frame of 50 MB it is 150 MB.
    void waitFor(qint64 total)
    {
        while (m_received < total)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_received = 0;
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
    qint64 m_received = 0;
};

// Turns the event loop between checks. It returns only when ready holds, so the condition must be
// one that events on this thread can bring about.
template<typename Ready> void waitUntil(Ready ready)
{
    while (!ready())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_TestPlainTransfer(benchmark::State &state)
{
    // The frame is made before the loop and the test is dropped at once, so the baseline times the
    // sending alone.
    const QByteArray frame = makeTestFrame(*largeTest());
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is then read back from the server.
    server.listen(QHostAddress::LocalHost, 0);
    Receivers receivers(server.serverPort());
    // The sockets are children of the server, which deletes them, so plain pointers are enough.
    std::vector<QTcpSocket *> accepted;
    waitUntil([&] {
        // One turn of the event loop may bring in several connections, so the queue is emptied
        // before the count is compared.
        while (QTcpSocket *socket = server.nextPendingConnection())
            accepted.push_back(socket);
        return accepted.size() == Clients;
    });
    for (auto _ : state) {
        for (QTcpSocket *socket : accepted)
            socket->write(frame);
        receivers.waitFor(qint64(Clients) * frame.size());
    }
    state.SetBytesProcessed(state.iterations() * Clients * frame.size());
}

void BM_TestSentToThreeClients(benchmark::State &state)
{
    const auto test = largeTest();
    const qint64 frameSize = makeTestFrame(*test).size();
    RemoteServer server;
    if (const std::optional<QString> refusal = server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError(qPrintable(*refusal));
        return;
    }
    Receivers receivers(server.serverPort());
    // The clients are connected before the server has taken them in, so the indexes below must
    // wait until it counts all three.
    waitUntil([&] { return server.connectionCount() == Clients; });
    for (auto _ : state) {
        // Called inside the loop, so whatever the server does to take over the test is part of the
        // measured time.
        server.setTest(*test);
        for (int index = 0; index < Clients; ++index)
            server.SendTest(index);
        receivers.waitFor(Clients * frameSize);
    }
    state.SetBytesProcessed(state.iterations() * Clients * frameSize);
}

// glibc maps large blocks separately and counts them in hblkhd instead of uordblks, so both are
// needed for the total.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// Clients are bare system sockets, so the heap grows by the server's side of each connection only.
template<typename Accepted> void measureIdle(benchmark::State &state, quint16 port, Accepted accepted)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (auto _ : state) {
        const qint64 before = heapInUse();
        std::vector<int> sockets;
        for (int i = 0; i < IdleConnections; ++i) {
            sockets.push_back(::socket(AF_INET, SOCK_STREAM, 0));
            ::connect(sockets.back(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
            // Waiting after each connection keeps the listening queue short and makes sure the
            // server's side exists before the heap is read.
            waitUntil([&] { return accepted() == i + 1; });
        }
        // Growth of 2,000,000 bytes over 200 connections gives 10,000 bytes each.
        state.counters["bytes_per_connection"] = double(heapInUse() - before) / IdleConnections;
        for (int socket : sockets)
            ::close(socket);
        // The count must be back at zero before the next iteration. Connections left over would be
        // part of its baseline, and its count would not start from 1.
        waitUntil([&] { return accepted() == 0; });
    }
}

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Sends as much of the claimed frame as the server takes without waiting; false once it has closed.
bool sendSome(int socket, qint64 &sent)
{
    // One block shared by all calls, so the sending side adds nothing to the heap for each
    // connection.
    static const QByteArray chunk(64 << 10, 'x');
    const qint64 left = qMin(qint64(chunk.size()), qint64(NamelessClaim) - 1 - sent);
    if (left <= 0)
        return true;
    // Server and clients share this thread. A send that waited for room would keep the server from
    // reading and so never return. MSG_NOSIGNAL makes writing to a closed connection fail with an
    // error instead of raising SIGPIPE.
    const ssize_t written = ::send(socket, chunk.constData(), size_t(left), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (written > 0)
        sent += written;
    // EAGAIN means the socket's buffer is full while the connection is still open, so the caller
    // tries again after the server has had a turn.
    return written > 0 || errno == EAGAIN;
}

void BM_NamelessPartialFrames(benchmark::State &state)
{
    RemoteServer server;
    if (const std::optional<QString> refusal = server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError(qPrintable(*refusal));
        return;
    }
    const sockaddr_in address = loopback(server.serverPort());
    // Two little-endian 32-bit numbers, the claimed length and then the message code.
    char prefix[8];
    qToLittleEndian(NamelessClaim, prefix);
    qToLittleEndian(qint32(rmResults), prefix + 4);
    for (auto _ : state) {
        const qint64 before = heapInUse();
        qint64 peak = 0;
        std::vector<int> sockets;
        std::vector<qint64> sent(NamelessConnections, 0);
        std::vector<bool> open(NamelessConnections, true);
        // Counts arrivals instead of asking for connectionCount, so a connection the server drops
        // in the meantime does not lower the number waited for.
        int accepted = 0;
        const QMetaObject::Connection counting
            = QObject::connect(&server, &RemoteServer::clientConnected, [&accepted] { ++accepted; });
        for (int i = 0; i < NamelessConnections; ++i) {
            sockets.push_back(::socket(AF_INET, SOCK_STREAM, 0));
            ::connect(sockets.back(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
            ::send(sockets.back(), prefix, sizeof prefix, MSG_NOSIGNAL);
            waitUntil([&] { return accepted == i + 1; });
        }
        // The handler refers to the local counter, so it must be gone before this iteration ends.
        QObject::disconnect(counting);
        // Every connection sends on while the server reads, until it is closed or all but the last
        // byte is out.
        for (bool sending = true; sending;) {
            sending = false;
            for (int i = 0; i < NamelessConnections; ++i) {
                // A connection drops out when it has been closed or has sent its share. One whose
                // buffer is full stays in, so the loop goes on until none is left to send.
                if (open[i] && sent[i] < NamelessClaim - 1) {
                    open[i] = sendSome(sockets[i], sent[i]);
                    sending = sending || open[i];
                }
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // The heap is read after each turn for every connection together, so the peak is the
            // largest total seen between turns, not what a single turn may hold for a moment.
            peak = qMax(peak, heapInUse() - before);
        }
        state.counters["peak_heap_mib"] = double(peak) / (1 << 20);
        for (int socket : sockets)
            ::close(socket);
        waitUntil([&] {
            // No exec() is running here, and processEvents alone leaves objects passed to
            // deleteLater alive, so their deletion is sent by hand. Otherwise they would still be
            // on the heap at the next baseline.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return server.connectionCount() == 0;
        });
    }
}

void BM_IdlePlainSocket(benchmark::State &state)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Declared after the server so that it is destroyed first. The server is the sockets' parent
    // and would otherwise delete them before the unique_ptrs do.
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    measureIdle(state, server.serverPort(), [&] {
        while (QTcpSocket *socket = server.nextPendingConnection())
            accepted.emplace_back(socket);
        // Drops the sockets whose client has closed, which lets the count fall back to zero at the
        // end of an iteration.
        std::erase_if(accepted,
            [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
        return int(accepted.size());
    });
}

void BM_IdleServedConnection(benchmark::State &state)
{
    RemoteServer server;
    if (const std::optional<QString> refusal = server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError(qPrintable(*refusal));
        return;
    }
    measureIdle(state, server.serverPort(), [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return server.connectionCount();
    });
}

BENCHMARK(BM_LargeFramesCopied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFramesReceived)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFramesCopied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFramesReceived)->Unit(benchmark::kMillisecond);
// The fixed count and UseRealTime add /iterations:5/real_time to the run's name, and printRatios
// looks the runs up by these full names.
BENCHMARK(BM_TestPlainTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TestSentToThreeClients)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_IdlePlainSocket)->Iterations(3);
BENCHMARK(BM_IdleServedConnection)->Iterations(3);
BENCHMARK(BM_NamelessPartialFrames)->Iterations(1);

// Must run after the benchmarks, since it reads their figures from the reporter by name.
void printRatios(const RunFigures &figures)
{
    std::printf("\nRatios against the baselines of this run:\n");
    figures.printRatio(
        "  large frames received / copied", "BM_LargeFramesReceived", "BM_LargeFramesCopied", 2.0);
    figures.printRatio(
        "  small frames received / copied", "BM_SmallFramesReceived", "BM_SmallFramesCopied", {});
    RunFigures::printFigure("  small frames received, million frames per second",
        figures.counter("BM_SmallFramesReceived", "items_per_second") / 1e6, "", {});
    figures.printRatio("  50 MB test to three clients / plain transfer",
        "BM_TestSentToThreeClients/iterations:5/real_time", "BM_TestPlainTransfer/iterations:5/real_time",
        1.2);
    // Both are bytes for one connection, so dividing them gives the ratio and dividing by 1024
    // gives KiB: 20,480 bytes print as 20.
    const double served = figures.counter("BM_IdleServedConnection/iterations:3", "bytes_per_connection");
    const double plain = figures.counter("BM_IdlePlainSocket/iterations:3", "bytes_per_connection");
    RunFigures::printFigure("  idle connection memory / plain socket", served / plain, "", {});
    RunFigures::printFigure("  idle connection memory", served / 1024, "KiB", 64.0);
    RunFigures::printFigure("  idle plain socket memory", plain / 1024, "KiB", {});
    const double nameless = figures.counter("BM_NamelessPartialFrames/iterations:1", "peak_heap_mib");
    const std::string label = "  heap held by " + std::to_string(NamelessConnections)
        + " nameless connections claiming 16 MiB each";
    // One million bytes expressed in MiB, about 0.954, to match the unit of the figure.
    RunFigures::printFigure(label.c_str(), nameless, "MiB", 1e6 / (1 << 20));
}

} // namespace

int main(int argc, char **argv)
{
    // Sockets and timers need the application object for their events, so it is made before any
    // benchmark runs.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    RunFigures reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}
