// Measures how much large inputs hold up everybody else: a local platform on a temporary folder with the sample
// world (on the main thread), attackers and one prober on client threads of their own. While each attack runs,
// the prober sends GET /health again and again on one keep-alive connection and notes how long each answer took;
// the worst of them is what the attack cost everybody else. The attacks:
//
//   - 50,000 sibling objects ([{},{},...] and [{"x":1},...]) read by the server's JSON reader, timed alone;
//   - the same in one body to POST /health (no token) and to POST /api/v1/posts (signed in), and in one chat frame
//     on a socket that has not logged in;
//   - N clients each sending the largest JSON body the routes allow, again and again, to POST /health and, signed
//     in, to POST /api/v1/posts, which reads it;
//   - N chat sockets each sending frames of the largest size allowed, again and again, and 4 sockets sending 16
//     frames of 850 KB at once.
//
// Prints each attack's answer, the prober's median and worst latency, and whether the worst stayed within the
// goal. Not a test.
//
//   request_flood_benchmark [--clients 10] [--seconds 5] [--goal-ms 100]

#include "app/local_platform.h"
#include "benchmark_percentile.h"
#include "benchmark_platform.h"
#include "chat/chat_sessions.h"
#include "core/json.h"
#include "core/server_context.h"
#include "http/body_limit.h"
#include "store/session_token_store.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using FloodClock = std::chrono::steady_clock;

double floodMsSince(FloodClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(FloodClock::now() - start).count();
}

// A blocking loopback connection of a client thread; -1 when it could not connect.
int floodConnect(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // No client waits for ever on a server that stopped answering.
    const timeval wait{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool floodSend(int fd, const std::string &bytes)
{
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        at += std::size_t(sent);
    }
    return true;
}

// Reads exactly count bytes (into out when given); false when the connection ended first.
bool floodRead(int fd, std::size_t count, std::string *out = nullptr)
{
    char buffer[65536];
    while (count > 0) {
        const ssize_t got = ::recv(fd, buffer, std::min(count, sizeof buffer), 0);
        if (got <= 0)
            return false;
        if (out)
            out->append(buffer, std::size_t(got));
        count -= std::size_t(got);
    }
    return true;
}

// The status of one whole HTTP answer read off the connection; nullopt when none came.
std::optional<int> floodAnswer(int fd)
{
    std::string head;
    while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
        if (!floodRead(fd, 1, &head) || head.size() > 65536)
            return std::nullopt;
    }
    std::size_t length = 0;
    for (const char *name : {"Content-Length:", "content-length:"}) {
        if (const std::size_t at = head.find(name); at != std::string::npos)
            length = std::stoul(head.substr(at + 15));
    }
    if (!floodRead(fd, length))
        return std::nullopt;
    return std::stoi(head.substr(9, 3));
}

std::string floodRequest(const std::string &method, const std::string &path, const std::string &body,
    const std::string &token = {})
{
    std::string request = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.empty())
        request += "Authorization: Bearer " + token + "\r\n";
    return request + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// [{},{},...] (or of another item) of count items, or as many as fit in at most maxBytes.
std::string floodSiblings(const std::string &item, std::size_t count, std::size_t maxBytes = 0)
{
    if (maxBytes > 0)
        count = (maxBytes - 1) / (item.size() + 1);
    std::string document = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            document += ',';
        document += item;
    }
    return document + "]";
}

// A WebSocket client over a blocking connection: the handshake, masked text frames out, whole frames in.
class FloodSocket final {
public:
    explicit FloodSocket(quint16 port)
        : m_fd(floodConnect(port))
    {
        if (m_fd < 0)
            return;
        const std::string handshake = "GET /im/socket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                      "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                      "Sec-WebSocket-Version: 13\r\n\r\n";
        std::string head;
        if (!floodSend(m_fd, handshake))
            return;
        while (head.size() < 4 || head.compare(head.size() - 4, 4, "\r\n\r\n") != 0) {
            if (!floodRead(m_fd, 1, &head) || head.size() > 65536)
                return;
        }
        m_open = head.compare(0, 12, "HTTP/1.1 101") == 0;
    }
    ~FloodSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FloodSocket(const FloodSocket &) = delete;
    FloodSocket &operator=(const FloodSocket &) = delete;

    [[nodiscard]] bool isOpen() const { return m_open; }

    bool sendText(const std::string &text)
    {
        std::string frame;
        frame += char(0x81);
        if (text.size() < 126) {
            frame += char(0x80 | text.size());
        } else if (text.size() < 65536) {
            frame += char(0x80 | 126);
            frame += char(text.size() >> 8);
            frame += char(text.size() & 0xff);
        } else {
            frame += char(0x80 | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += char((quint64(text.size()) >> shift) & 0xff);
        }
        const char mask[4] = {0x12, 0x34, 0x56, 0x78};
        frame.append(mask, 4);
        const std::size_t start = frame.size();
        frame += text;
        for (std::size_t i = start; i < frame.size(); ++i)
            frame[i] = char(frame[i] ^ mask[(i - start) % 4]);
        return floodSend(m_fd, frame);
    }

    // The text of the next frame; nullopt when the connection ended.
    std::optional<std::string> readText()
    {
        std::string header;
        if (!floodRead(m_fd, 2, &header))
            return std::nullopt;
        quint64 length = quint8(header[1]) & 0x7f;
        if (length >= 126) {
            std::string extended;
            if (!floodRead(m_fd, length == 126 ? 2 : 8, &extended))
                return std::nullopt;
            length = 0;
            for (const char byte : extended)
                length = (length << 8) | quint8(byte);
        }
        std::string payload;
        if (!floodRead(m_fd, length, &payload))
            return std::nullopt;
        return payload;
    }

private:
    int m_fd;
    bool m_open = false;
};

std::string floodFrame(qint64 seq, const std::string &padding)
{
    return R"({"op":"getTotalUnreadMessageCount","seq":)" + std::to_string(seq) + R"(,"data":{"padding":)" + padding + "}}";
}

// The prober's latencies while one attack runs.
struct FloodProbe {
    std::vector<double> latencies;
    int failures = 0;
};

// Runs attack on this thread while a prober thread sends GET /health again and again (at least until the attack
// ends, and for at least minMs).
FloodProbe floodProbeDuring(quint16 port, const std::function<void()> &attack, int minMs = 0)
{
    FloodProbe probe;
    std::atomic<bool> stop = false;
    std::thread prober([&] {
        const std::string health = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        int fd = floodConnect(port);
        while (!stop) {
            const auto start = FloodClock::now();
            const std::optional<int> status = fd >= 0 && floodSend(fd, health) ? floodAnswer(fd) : std::nullopt;
            if (status != 200) {
                ++probe.failures;
                if (fd >= 0)
                    ::close(fd);
                fd = floodConnect(port);
                continue;
            }
            probe.latencies.push_back(floodMsSince(start));
        }
        if (fd >= 0)
            ::close(fd);
    });
    const auto start = FloodClock::now();
    attack();
    while (floodMsSince(start) < minMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    prober.join();
    return probe;
}

struct FloodReport {
    double goalMs = 100;
    bool allMet = true;

    void line(const std::string &attack, const std::string &outcome, FloodProbe &probe)
    {
        const double worst = benchmarkPercentile(probe.latencies, 1.0);
        const bool met = !probe.latencies.empty() && worst <= goalMs && probe.failures == 0;
        allMet = allMet && met;
        std::printf("%-64s %-24s /health x%zu: median %.1f ms, worst %.1f ms%s  %s\n", attack.c_str(), outcome.c_str(),
            probe.latencies.size(), benchmarkPercentile(probe.latencies, 0.5), worst,
            probe.failures > 0 ? (" (" + std::to_string(probe.failures) + " failed)").c_str() : "",
            met ? "within goal" : "PAST GOAL");
        std::fflush(stdout);
    }
};

// Where the bodies go: a route that reads none (405, no token needed) and one that reads its body as JSON.
struct FloodTarget {
    const char *path;
    bool signedIn;
};
constexpr FloodTarget kFloodTargets[] = {{"/health", false}, {"/api/v1/posts", true}};

void floodRun(quint16 port, const std::string &token, int clients, int seconds, FloodReport &report)
{
    // One body or one frame of 50,000 sibling objects.
    for (const std::string item : {"{}", R"({"x":1})"}) {
        const std::string body = floodSiblings(item, 50000);
        const std::string name = "50,000 x " + item + " (" + std::to_string(body.size() / 1024) + " KiB)";
        for (const FloodTarget &target : kFloodTargets) {
            const std::string path = target.path;
            const bool signedIn = target.signedIn;
            std::optional<int> status;
            FloodProbe probe = floodProbeDuring(port, [&] {
                const int fd = floodConnect(port);
                if (fd >= 0 && floodSend(fd, floodRequest("POST", path, body, signedIn ? token : std::string())))
                    status = floodAnswer(fd);
                if (fd >= 0)
                    ::close(fd);
            }, 300);
            report.line("body of " + name + " to POST " + path + (signedIn ? " (signed in)" : ""),
                status ? "answered " + std::to_string(*status) : "no answer", probe);
        }
        std::optional<std::string> answer;
        FloodProbe probe = floodProbeDuring(port, [&] {
            FloodSocket socket(port);
            if (socket.isOpen() && socket.sendText(floodFrame(1, body)))
                answer = socket.readText();
        }, 300);
        const std::string code = answer && answer->find("\"code\":") != std::string::npos
            ? answer->substr(answer->find("\"code\":") + 7, 4)
            : std::string("none");
        report.line("chat frame of " + name + ", not logged in", "answered code " + code, probe);
    }

    // Many clients at once, each sending the largest input allowed again and again for the given time.
    const auto during = [seconds](const std::function<void(const std::atomic<bool> &stop)> &client, int count) {
        return [client, count, seconds] {
            std::atomic<bool> stop = false;
            std::vector<std::thread> threads;
            for (int i = 0; i < count; ++i)
                threads.emplace_back([&] { client(stop); });
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
            stop = true;
            for (std::thread &thread : threads)
                thread.join();
        };
    };
    const std::string largestBody = floodSiblings("{}", 0, std::size_t(BodyLimit::kJsonBytes));
    for (const FloodTarget &target : kFloodTargets) {
        const std::string path = target.path;
        const bool signedIn = target.signedIn;
        std::atomic<int> sent = 0;
        const std::string request = floodRequest("POST", path, largestBody, signedIn ? token : std::string());
        FloodProbe probe = floodProbeDuring(port, during([&](const std::atomic<bool> &stop) {
            int fd = floodConnect(port);
            while (!stop && fd >= 0) {
                if (!floodSend(fd, request) || !floodAnswer(fd)) {
                    ::close(fd);
                    fd = floodConnect(port);
                    continue;
                }
                ++sent;
            }
            if (fd >= 0)
                ::close(fd);
        }, clients));
        report.line(std::to_string(clients) + " clients x bodies of " + std::to_string(largestBody.size()) + " bytes to POST "
                + path + (signedIn ? " (signed in)" : ""),
            std::to_string(sent) + " answered", probe);
    }

    // The largest frame allowed, its padding cut to fit.
    const std::string frameShell = floodFrame(1, "");
    const std::string largestPadding
        = floodSiblings("{}", 0, std::size_t(ChatSessions::kMaxFrameBytes) - frameShell.size() - 16);
    {
        std::atomic<int> answered = 0;
        FloodProbe probe = floodProbeDuring(port, during([&](const std::atomic<bool> &stop) {
            FloodSocket socket(port);
            for (qint64 seq = 1; !stop && socket.isOpen(); ++seq) {
                if (!socket.sendText(floodFrame(seq, largestPadding)) || !socket.readText())
                    break;
                ++answered;
            }
        }, clients));
        report.line(std::to_string(clients) + " chat sockets x frames of "
                + std::to_string(floodFrame(1, largestPadding).size()) + " bytes, one at a time",
            std::to_string(answered) + " answered", probe);
    }
    {
        // Past what a socket may keep waiting (16 MiB of text): the server closes such a socket.
        const std::string padding = floodSiblings("{}", 0, 850 * 1000);
        std::atomic<int> answered = 0;
        std::atomic<int> closed = 0;
        FloodProbe probe = floodProbeDuring(port, [&] {
            std::vector<std::thread> threads;
            for (int i = 0; i < 4; ++i) {
                threads.emplace_back([&] {
                    FloodSocket socket(port);
                    for (qint64 seq = 1; seq <= 16 && socket.isOpen(); ++seq)
                        socket.sendText(floodFrame(seq, padding));
                    for (int read = 0; read < 16; ++read) {
                        const std::optional<std::string> frame = socket.readText();
                        if (!frame || frame->find("\"seq\"") == std::string::npos) {
                            ++closed;
                            break;
                        }
                        ++answered;
                    }
                });
            }
            for (std::thread &thread : threads)
                thread.join();
        });
        report.line("4 chat sockets x 16 frames of 850 KB at once",
            std::to_string(answered) + " answered, " + std::to_string(closed) + " closed", probe);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Clients sending at once."),
        QStringLiteral("n"), QStringLiteral("10"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Seconds each of those attacks lasts."),
        QStringLiteral("s"), QStringLiteral("5"));
    const QCommandLineOption goalOption(QStringLiteral("goal-ms"), QStringLiteral("Longest /health may take."),
        QStringLiteral("ms"), QStringLiteral("100"));
    parser.addOptions({clientsOption, secondsOption, goalOption});
    parser.addHelpOption();
    parser.process(app);

    // The reader alone, on this thread, before the platform serves anything.
    for (const std::string item : {"{}", R"({"x":1})"}) {
        const QByteArray document = QByteArray::fromStdString(floodSiblings(item, 50000));
        const auto start = FloodClock::now();
        const std::optional<Json> read = json::parse(document);
        std::printf("JSON reader: 50,000 x %s (%lld bytes) read in %.1f ms%s\n", item.c_str(), qint64(document.size()),
            floodMsSince(start), read && read->size() == 50000 ? "" : " (NOT READ)");
    }

    QTemporaryDir folder;
    auto platform = startBenchmarkPlatform(folder.path());
    if (!platform)
        return 1;
    const std::string token = platform->context().sessions.issue(10001).accessToken.toStdString();
    FloodReport report;
    report.goalMs = parser.value(goalOption).toDouble();
    std::thread runner([&] {
        floodRun(platform->port(), token, parser.value(clientsOption).toInt(), parser.value(secondsOption).toInt(), report);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    runner.join();
    std::printf("goal: /health within %.0f ms under every attack: %s\n", report.goalMs, report.allMet ? "met" : "MISSED");
    return 0;
}
