// Measures GET /api/v1/home under concurrent clients on loopback: a local platform on a temporary folder with
// the sample world (its own thread), and N keep-alive HTTP/1.1 clients signed in as the twelve sample users in
// turn, each sending its next request as soon as the previous answer arrived; optionally one more client that
// likes and unlikes a post W times a second, so that the answers must be built anew. Prints the latency
// percentiles and the throughput. Not a test.
//
//   home_benchmark [--clients 50] [--seconds 10] [--writes 0] [--path /api/v1/home]

#include "app/local_platform.h"
#include "benchmark_platform.h"
#include "benchmark_percentile.h"
#include "core/server_context.h"
#include "store/session_token_store.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One keep-alive connection that sends the request again whenever a whole answer arrived.
class Client final : public QObject {
public:
    Client(quint16 port, QList<QByteArray> requests, std::vector<double> &latencies, const bool &recording,
        bool repeat = true)
        : m_requests(std::move(requests))
        , m_repeat(repeat)
        , m_latencies(latencies)
        , m_recording(recording)
    {
        connect(&m_socket, &QTcpSocket::connected, this, [this] { send(); });
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { read(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    int failures = 0;

private:
    void send()
    {
        m_buffer.clear();
        m_timer.start();
        m_socket.write(m_requests.at(m_next++ % m_requests.size()));
    }
    void read()
    {
        m_buffer += m_socket.readAll();
        const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QByteArray head = m_buffer.left(headerEnd).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype lineEnd = head.indexOf("\r\n", at);
        const qsizetype length = head.mid(at + 15, lineEnd < 0 ? -1 : lineEnd - at - 15).trimmed().toLongLong();
        if (m_buffer.size() < headerEnd + 4 + length)
            return;
        if (!head.startsWith("http/1.1 200"))
            ++failures;
        if (m_recording)
            m_latencies.push_back(double(m_timer.nsecsElapsed()) / 1e6);
        if (m_repeat || m_next < m_requests.size())
            send();
    }

    QTcpSocket m_socket;
    QList<QByteArray> m_requests;
    qsizetype m_next = 0;
    bool m_repeat = true;
    QByteArray m_buffer;
    QElapsedTimer m_timer;
    std::vector<double> &m_latencies;
    const bool &m_recording;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Concurrent clients."),
        QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Measured seconds."),
        QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption pathOption(QStringLiteral("path"), QStringLiteral("Path to request."), QStringLiteral("path"),
        QStringLiteral("/api/v1/home"));
    const QCommandLineOption writesOption(QStringLiteral("writes"), QStringLiteral("Likes and unlikes a second."),
        QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({clientsOption, secondsOption, pathOption, writesOption});
    parser.addHelpOption();
    parser.process(app);
    const int clientCount = parser.value(clientsOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();

    QTemporaryDir folder;
    auto platform = startBenchmarkPlatform(folder.path());
    if (!platform)
        return 1;
    QList<QString> tokens;
    for (qint64 user = 10001; user <= 10012; ++user)
        tokens.append(platform->context().sessions.issue(user).accessToken);
    // The platform answers on a thread of its own, as the real server runs apart from its clients.
    QThread serverThread;
    platform->moveToThread(&serverThread);
    serverThread.start();

    const auto request = [](const QByteArray &method, const QByteArray &path, const QString &token) -> QByteArray {
        return method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8()
            + "\r\nX-Platform: windows\r\nContent-Length: 0\r\nConnection: keep-alive\r\n\r\n";
    };
    std::vector<double> latencies;
    bool recording = false;
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < clientCount; ++i)
        clients.push_back(std::make_unique<Client>(platform->port(),
            QList<QByteArray>{request("GET", parser.value(pathOption).toUtf8(), tokens.at(i % tokens.size()))}, latencies,
            recording));
    // The writer's own answers are not measured.
    std::vector<double> writeLatencies;
    const bool writing = parser.value(writesOption).toInt() > 0;
    std::unique_ptr<Client> writer;
    QTimer writes;
    int written = 0;
    if (writing) {
        writes.setInterval(1000 / parser.value(writesOption).toInt());
        QObject::connect(&writes, &QTimer::timeout, &app, [&] {
            const QByteArray method = written++ % 2 == 0 ? QByteArrayLiteral("PUT") : QByteArrayLiteral("DELETE");
            writer = std::make_unique<Client>(platform->port(),
                QList<QByteArray>{request(method, "/api/v1/posts/7/like", tokens.first())}, writeLatencies, recording, false);
        });
        writes.start();
    }

    QElapsedTimer wall;
    QTimer::singleShot(2000, &app, [&] {
        recording = true;
        wall.start();
    });
    QTimer::singleShot(2000 + seconds * 1000, &app, [&] {
        recording = false;
        app.quit();
    });
    app.exec();
    const double elapsed = double(wall.elapsed()) / 1000;
    int failures = 0;
    for (const auto &client : clients)
        failures += client->failures;
    clients.clear();
    writer.reset();
    serverThread.quit();
    serverThread.wait();

    const std::size_t count = latencies.size();
    std::printf("%s with %d clients for %.1f s, %d writes: %zu answers (%.0f/s), %d not 200\n",
        qPrintable(parser.value(pathOption)), clientCount, elapsed, written, count, double(count) / elapsed, failures);
    std::printf("latency ms: p50 %.2f  p95 %.2f  p99 %.2f  max %.2f\n", benchmarkPercentile(latencies, 0.50),
        benchmarkPercentile(latencies, 0.95), benchmarkPercentile(latencies, 0.99),
        benchmarkPercentile(latencies, 1.0));
    // The platform was made on this thread; it goes away here, after its thread stopped.
    platform.release()->deleteLater();
    return 0;
}
