// Measures the chat service's group fan-out on loopback: a local platform on a temporary folder with the sample
// world (on the main thread), M new accounts in one new group, and M chat sockets logged in as them on client threads
// of their own. Every member sends texts in turn so that R messages a second are offered in all, for S seconds;
// each text carries its sender, its number and the time it was sent. Every other member's socket notes when the
// text arrived and checks that each sender's texts came once each, in order. After the sending stops it waits for
// what is still on its way (at most D seconds), then prints the delivery latency percentiles, the rates, and what
// was lost, duplicated or out of order. Not a test.
//
//   chat_fanout_benchmark [--members 50] [--rate 100] [--seconds 10] [--drain 20] [--client-threads 2]

#include "app/local_platform.h"
#include "benchmark_percentile.h"
#include "benchmark_platform.h"
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "store/account_store.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Members take consecutive ids from here. With at most 500 members the last possible id is 70500.
constexpr qint64 kFanoutFirstUserId = 70001;
// Upper bound for the sending time and, separately, for the drain time.
constexpr int kFanoutMaxSeconds = 120;

// Reads the steady clock, which never jumps when the wall clock is set. Sender and receivers are
// in one process, so a stamp written on one client thread can be subtracted on another.
qint64 fanoutNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct FanoutMember {
    // Position in the whole group, not in the thread's share. It travels in each text as the
    // sender's number and picks that sender's row in the receiver's tables.
    int index = 0;
    QString userId;
    QString userSig;
};

// What one client thread saw.
struct FanoutTally {
    // One value for each text heard for the first time; duplicates add none.
    std::vector<double> deliveryMs;
    // One value for each answered send, whether accepted or refused.
    std::vector<double> answerMs;
    qint64 sent = 0;
    qint64 acknowledged = 0;
    qint64 refused = 0;
    qint64 received = 0; // texts of the benchmark heard, duplicates included
    qint64 duplicated = 0;
    // Counts texts whose number was not the one expected next, so a gap counts as well as a late
    // arrival.
    qint64 outOfOrder = 0;
    qint64 unique = 0;
};

// The sockets of some members, living on one thread.
class FanoutClients final : public QObject {
public:
    // The login counter is shared by the client objects of all threads and held by reference, so
    // it must outlive them.
    FanoutClients(quint16 port, qint64 appId, QList<FanoutMember> members, int memberCount, std::atomic<int> &loggedIn)
        : m_port(port)
        , m_appId(appId)
        , m_members(std::move(members))
        , m_memberCount(memberCount)
        , m_loggedIn(loggedIn)
    {
    }

    // Runs on the thread: opens and logs in every socket.
    void open()
    {
        for (const FanoutMember &member : std::as_const(m_members)) {
            // The clients are made here and not in the constructor, because sockets and timers
            // belong to the thread that creates them. This call already runs on the client thread,
            // while the constructor ran on the main one.
            auto client = std::make_unique<Client>();
            client->member = member;
            client->seen.assign(size_t(m_memberCount), {});
            client->next.assign(size_t(m_memberCount), 0);
            // The pointer stays valid for the handlers after the unique_ptr moves into m_clients,
            // since only the owner moves and not the client itself.
            Client *raw = client.get();
            QObject::connect(&raw->socket, &QWebSocket::connected, this, [this, raw] {
                // The login takes seq 1. Sends increment the counter before use, so theirs start
                // at 2 and never collide with it.
                const nlohmann::json login { { "op", "login" }, { "seq", 1 },
                    { "data",
                        { { "user_id", raw->member.userId.toStdString() },
                            { "user_sig", raw->member.userSig.toStdString() }, { "sdk_app_id", m_appId } } } };
                raw->socket.sendTextMessage(QString::fromStdString(login.dump()));
            });
            QObject::connect(&raw->socket, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &text) { onText(*raw, text); });
            raw->socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/im/socket").arg(m_port)));
            m_clients.push_back(std::move(client));
        }
    }

    // Runs on the thread: each member sends one text every interval, the members spread evenly over it.
    void startSending(const QString &groupId, double intervalMs, qint64 untilNs)
    {
        m_groupId = groupId.toStdString();
        m_untilNs = untilNs;
        for (const auto &client : m_clients) {
            Client *raw = client.get();
            // A precise timer keeps to the millisecond where Qt's default coarse one may drift by
            // some percent, which would blur the offered rate.
            raw->timer.setTimerType(Qt::PreciseTimer);
            raw->timer.setInterval(int(intervalMs));
            QObject::connect(&raw->timer, &QTimer::timeout, this, [this, raw] { sendNext(*raw); });
            // With 50 members and an interval of 500 ms, member 10 starts 100 ms in and member 49
            // at 490 ms, so the sends don't come in bursts.
            const int phase = int(intervalMs * raw->member.index / m_memberCount);
            // The repeating timer starts only after the first send, so later sends keep the
            // member's offset.
            QTimer::singleShot(phase, this, [this, raw] {
                sendNext(*raw);
                raw->timer.start();
            });
        }
    }

    // Runs on the thread: ends the sockets.
    void close()
    {
        // Sockets and timers have to be destroyed on the thread they live on, so main calls this
        // before it stops the thread.
        for (const auto &client : m_clients)
            client->timer.stop();
        m_clients.clear();
    }

    // Read once the thread has stopped.
    FanoutTally tally;
    // These two are atomic because the main thread polls them during the run. The tally is plain
    // data and may be read only after the thread has ended.
    std::atomic<qint64> receivedNow = 0;
    std::atomic<qint64> sentNow = 0;

private:
    struct Client {
        FanoutMember member;
        QWebSocket socket;
        QTimer timer;
        qint64 seq = 1;
        // Counts this member's texts from 0, which matches the starting value of next in every
        // receiver.
        qint64 number = 0;
        std::vector<std::vector<bool>> seen; // by sender, by number
        std::vector<qint64> next; // by sender: the number expected next
        // An entry is removed when its answer comes, so what stays here was never answered.
        QHash<qint64, qint64> pendingSince; // seq -> when its request went
        bool loggedIn = false;
    };

    void sendNext(Client &client)
    {
        const qint64 now = fanoutNowNs();
        // The check comes before anything is counted or sent, so no text is stamped at or after
        // the end time.
        if (now >= m_untilNs) {
            client.timer.stop();
            return;
        }
        // The text reads fo, sender, number and time, as in fo|3|0|5000 for the first text of
        // member 3. It holds nothing JSON would escape, so the receiver can find it by plain
        // search.
        const std::string text = "fo|" + std::to_string(client.member.index) + '|' + std::to_string(client.number++)
            + '|' + std::to_string(now);
        const nlohmann::json frame {
            { "op", "sendMessage" }, { "seq", ++client.seq },
            { "data",
                { { "group_id", m_groupId },
                    { "message",
                        { { "message_elem_array",
                            nlohmann::json::array({ { { "elem_type", 1 }, { "text_elem_content", text } } }) } } } } }
        };
        client.pendingSince.insert(client.seq, now);
        client.socket.sendTextMessage(QString::fromStdString(frame.dump()));
        ++tally.sent;
        ++sentNow;
    }

    void onText(Client &client, const QString &text)
    {
        const qint64 now = fanoutNowNs();
        // The pushes that carry a new message; the others (conversation, unread) are counted by none.
        if (text.startsWith(QLatin1String("{\"op\":\"newMessage\","))) {
            // The search includes the opening quote, so at + 1 is where the text begins and the
            // next quote ends it. A push without this mark is not from the benchmark and is
            // ignored.
            const qsizetype at = text.indexOf(QLatin1String("\"fo|"));
            if (at < 0)
                return;
            const qsizetype end = text.indexOf(QLatin1Char('"'), at + 1);
            const QStringList fields = text.mid(at + 1, end - at - 1).split(QLatin1Char('|'));
            if (fields.size() != 4)
                return;
            const int sender = fields.at(1).toInt();
            const qint64 number = fields.at(2).toLongLong();
            const qint64 sentAt = fields.at(3).toLongLong();
            ++tally.received;
            ++receivedNow;
            std::vector<bool> &seen = client.seen.at(size_t(sender));
            // The table grows as higher numbers arrive, so the count of texts need not be known
            // beforehand.
            if (size_t(number) >= seen.size())
                seen.resize(size_t(number) + 1, false);
            // A repeat leaves before the latency and order checks, so it counts as duplicated only
            // and does not distort the percentiles.
            if (seen.at(size_t(number))) {
                ++tally.duplicated;
                return;
            }
            seen[size_t(number)] = true;
            ++tally.unique;
            tally.deliveryMs.push_back(double(now - sentAt) / 1e6);
            // If 0, 1, 3, 2 arrive, the 3 is counted because 2 was expected, and then the 2
            // because 4 was expected. The max keeps the expectation at 4 when the late 2 comes in.
            if (number != client.next.at(size_t(sender)))
                ++tally.outOfOrder;
            client.next[size_t(sender)] = std::max(client.next.at(size_t(sender)), number + 1);
            return;
        }
        if (text.contains(QLatin1String("\"seq\":"))) {
            // With exceptions turned off, bad JSON gives a discarded value, which the object check
            // below drops.
            const nlohmann::json answer = nlohmann::json::parse(text.toStdString(), nullptr, false);
            if (!answer.is_object())
                return;
            const qint64 seq = answer.value("seq", qint64(0));
            // An answer without a code reads as -1 and so counts as a refusal.
            const qint64 code = answer.value("code", qint64(-1));
            if (answer.value("op", std::string()) == "login") {
                // Each socket is counted once even if a second login answer came, because main
                // waits for the counter to equal the member count exactly.
                if (code == 0 && !client.loggedIn) {
                    client.loggedIn = true;
                    ++m_loggedIn;
                } else if (code != 0) {
                    std::fprintf(
                        stderr, "login of %s refused: %lld\n", qPrintable(client.member.userId), qlonglong(code));
                }
                return;
            }
            // Frames whose seq belongs to no open request are skipped, so an answer is counted at
            // most once.
            const auto pending = client.pendingSince.constFind(seq);
            if (pending == client.pendingSince.constEnd())
                return;
            // The start time is read before the entry is removed, since removal invalidates the
            // iterator.
            tally.answerMs.push_back(double(now - *pending) / 1e6);
            client.pendingSince.remove(seq);
            if (code == 0)
                ++tally.acknowledged;
            else
                ++tally.refused;
        }
    }

    quint16 m_port;
    qint64 m_appId;
    QList<FanoutMember> m_members;
    int m_memberCount;
    std::atomic<int> &m_loggedIn;
    std::string m_groupId;
    qint64 m_untilNs = 0;
    std::vector<std::unique_ptr<Client>> m_clients;
};

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before the application object is built, which is when Qt picks its platform
    // plugin. It lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption membersOption(QStringLiteral("members"),
        QStringLiteral("Group members, each on a socket."), QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption rateOption(QStringLiteral("rate"), QStringLiteral("Messages offered a second, in all."),
        QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption secondsOption(
        QStringLiteral("seconds"), QStringLiteral("Seconds of sending."), QStringLiteral("s"), QStringLiteral("10"));
    const QCommandLineOption drainOption(QStringLiteral("drain"),
        QStringLiteral("Seconds to wait for late deliveries."), QStringLiteral("s"), QStringLiteral("20"));
    const QCommandLineOption threadsOption(QStringLiteral("client-threads"), QStringLiteral("Threads of the sockets."),
        QStringLiteral("n"), QStringLiteral("2"));
    parser.addOptions({ membersOption, rateOption, secondsOption, drainOption, threadsOption });
    parser.addHelpOption();
    parser.process(app);
    // At least two members are needed, because a text must have a receiver and the rates below
    // divide by the count less one. Text that is not a number parses as 0 and ends up at the lower
    // bound, not at the default.
    const int memberCount = std::clamp(parser.value(membersOption).toInt(), 2, 500);
    const double rate = std::clamp(parser.value(rateOption).toDouble(), 1.0, 5000.0);
    const int seconds = std::clamp(parser.value(secondsOption).toInt(), 1, kFanoutMaxSeconds);
    const int drain = std::clamp(parser.value(drainOption).toInt(), 1, kFanoutMaxSeconds);
    const int threadCount = std::clamp(parser.value(threadsOption).toInt(), 1, 16);

    // Declared before the platform, so it is destroyed after it and the folder is still there
    // while the platform shuts down.
    QTemporaryDir folder;
    auto platform = startBenchmarkPlatform(folder.path());
    if (!platform)
        return 1;
    // The members and their group, made through the platform's own stores before its thread starts.
    ServerContext &context = platform->context();
    QList<qint64> memberIds;
    for (int i = 0; i < memberCount; ++i) {
        Account account;
        account.id = kFanoutFirstUserId + i;
        // Four padded digits complete an eleven-digit number: member 7 gets 13700000007. Each
        // index gives a different phone.
        account.phone = QStringLiteral("1370000%1").arg(i, 4, 10, QLatin1Char('0'));
        account.coboId = QStringLiteral("fanout%1").arg(i);
        account.nickname = QStringLiteral("压测成员%1").arg(i);
        account.nextStep = QStringLiteral("entry_home");
        memberIds.append(context.accounts.create(account).id);
    }
    const QString groupId = QStringLiteral("fanout-bench");
    // The first member is passed apart from the rest but is one of the group, so memberCount
    // covers it too.
    if (!context.chat->createGroup(
            groupId, QStringLiteral("Public"), QStringLiteral("压测群"), {}, memberIds.first(), memberIds.mid(1))) {
        std::fprintf(stderr, "the group was not made\n");
        return 1;
    }
    QList<QList<FanoutMember>> shares(threadCount);
    // Deals the members out in turn: five members on two threads give 0, 2, 4 and 1, 3. Each keeps
    // its index in the whole group.
    for (int i = 0; i < memberCount; ++i)
        shares[i % threadCount].append(
            { i, chatIds::imUserId(memberIds.at(i)), context.chat->issueUserSig(memberIds.at(i), 3600) });
    const qint64 appId = context.chat->sdkAppId();
    const quint16 port = platform->port();

    // The platform answers on this thread's event loop (its chat sessions live here); the sockets are on threads
    // of their own, as the real clients run apart from the server. A timer moves the run through its phases.
    std::atomic<int> loggedIn = 0;
    std::vector<std::unique_ptr<QThread>> threads;
    std::vector<std::unique_ptr<FanoutClients>> clients;
    for (int t = 0; t < threadCount; ++t) {
        threads.push_back(std::make_unique<QThread>());
        clients.push_back(std::make_unique<FanoutClients>(port, appId, shares.at(t), memberCount, loggedIn));
        // Once the object has moved, the call below is queued to its new thread instead of running
        // here.
        clients.back()->moveToThread(threads.back().get());
        threads.back()->start();
        QMetaObject::invokeMethod(clients.back().get(), [c = clients.back().get()] { c->open(); });
    }
    // Takes a pointer to either counter and adds it up over the threads. They are read one after
    // another while they may still grow, so a sum taken during the run is approximate.
    const auto countOf = [&](std::atomic<qint64> FanoutClients::*counter) {
        qint64 sum = 0;
        for (const auto &share : clients)
            sum += ((*share).*counter).load();
        return sum;
    };
    enum class Phase { LoggingIn, Sending, Draining };
    Phase phase = Phase::LoggingIn;
    // Time between two texts of one member. At 100 messages a second from 50 members each sends
    // every 500 ms.
    const double intervalMs = 1000.0 * memberCount / rate;
    const qint64 loginDeadline = fanoutNowNs() + 30LL * 1000000000;
    qint64 startNs = 0;
    qint64 untilNs = 0;
    qint64 drainDeadline = 0;
    qint64 sent = 0;
    qint64 expected = 0;
    bool drained = false;
    int exitCode = 0;
    QTimer steps;
    // The steps run on the same event loop as the platform, so they poll and return instead of
    // waiting, which would stall the server being measured.
    steps.setInterval(20);
    QObject::connect(&steps, &QTimer::timeout, &app, [&] {
        const qint64 now = fanoutNowNs();
        if (phase == Phase::LoggingIn) {
            if (loggedIn.load() == memberCount) {
                phase = Phase::Sending;
                startNs = now + 200000000; // the first texts go once every thread has its timers
                untilNs = startNs + qint64(seconds) * 1000000000;
                for (const auto &share : clients)
                    QMetaObject::invokeMethod(share.get(), [c = share.get(), groupId, intervalMs, untilNs, startNs] {
                        // Each client thread sleeps until the common start, so the threads begin
                        // together however quickly they got the call. The division turns
                        // nanoseconds into microseconds, and the max covers a thread that is
                        // already late.
                        QThread::usleep(std::max<qint64>(0, (startNs - fanoutNowNs()) / 1000));
                        c->startSending(groupId, intervalMs, untilNs);
                    });
            } else if (now > loginDeadline) {
                std::fprintf(stderr, "only %d of %d sockets logged in\n", loggedIn.load(), memberCount);
                exitCode = 1;
                app.quit();
            }
        } else if (phase == Phase::Sending) {
            // The extra 100 ms let sends that began just before the end be counted, as the
            // expected total is fixed from this reading.
            if (now >= untilNs + 100000000) {
                phase = Phase::Draining;
                sent = countOf(&FanoutClients::sentNow);
                // A sender is not among the receivers of its own text, so 1000 texts in a group of
                // 50 make 49000 deliveries.
                expected = sent * (memberCount - 1);
                drainDeadline = now + qint64(drain) * 1000000000;
            }
        } else if (countOf(&FanoutClients::receivedNow) >= expected || now >= drainDeadline) {
            drained = countOf(&FanoutClients::receivedNow) >= expected;
            app.quit();
        }
    });
    steps.start();
    app.exec();
    if (exitCode != 0)
        return exitCode;
    // Taken before the sockets are closed, so the teardown does not lengthen the measured window.
    const double lastNs = double(fanoutNowNs());

    for (std::size_t t = 0; t < clients.size(); ++t) {
        // Blocks until close has run on the client thread, whose event loop must therefore still
        // be running. Only then is the loop told to quit.
        QMetaObject::invokeMethod(
            clients.at(t).get(), [c = clients.at(t).get()] { c->close(); }, Qt::BlockingQueuedConnection);
        threads.at(t)->quit();
        // After the wait nothing writes to the tally any more, so it can be read below without a
        // lock.
        threads.at(t)->wait();
    }
    // The raw latencies are merged, since percentiles worked out per thread could not be combined
    // into one for the whole group.
    FanoutTally all;
    for (const auto &share : clients) {
        const FanoutTally &one = share->tally;
        all.deliveryMs.insert(all.deliveryMs.end(), one.deliveryMs.begin(), one.deliveryMs.end());
        all.answerMs.insert(all.answerMs.end(), one.answerMs.begin(), one.answerMs.end());
        all.sent += one.sent;
        all.acknowledged += one.acknowledged;
        all.refused += one.refused;
        all.received += one.received;
        all.duplicated += one.duplicated;
        all.outOfOrder += one.outOfOrder;
        all.unique += one.unique;
    }

    // The window runs from the first possible send to the end of the drain, so a slow drain lowers
    // the delivered rates.
    const double window = (lastNs - double(startNs)) / 1e9;
    std::printf("group of %d members, %d sockets, %.0f messages/s offered for %d s (%d client threads)\n", memberCount,
        memberCount, rate, seconds, threadCount);
    std::printf("sent %lld (%.1f/s), acknowledged %lld, refused %lld, unanswered %lld\n", qlonglong(all.sent),
        double(all.sent) / seconds, qlonglong(all.acknowledged), qlonglong(all.refused),
        qlonglong(all.sent - all.acknowledged - all.refused));
    std::printf("deliveries: expected %lld, received %lld once (%s), lost %lld, duplicated %lld, out of order %lld\n",
        qlonglong(expected), qlonglong(all.unique), drained ? "all in time" : "drain timed out",
        qlonglong(expected - all.unique), qlonglong(all.duplicated), qlonglong(all.outOfOrder));
    // Dividing by the receivers of one text turns deliveries back into messages: 49000 deliveries
    // to 49 receivers over 10 s are 100 messages a second.
    std::printf("delivered %.1f messages/s to every member (%.0f deliveries/s) over %.1f s\n",
        double(all.unique) / (memberCount - 1) / window, double(all.unique) / window, window);
    // Each call reorders the vector, which is harmless here because a percentile does not depend
    // on the order the values are in.
    std::printf("delivery latency ms: p50 %.2f  p95 %.2f  p99 %.2f  max %.2f\n",
        benchmarkPercentile(all.deliveryMs, 0.50), benchmarkPercentile(all.deliveryMs, 0.95),
        benchmarkPercentile(all.deliveryMs, 0.99), benchmarkPercentile(all.deliveryMs, 1.0));
    std::printf("send answer ms: p50 %.2f  p95 %.2f  max %.2f\n", benchmarkPercentile(all.answerMs, 0.50),
        benchmarkPercentile(all.answerMs, 0.95), benchmarkPercentile(all.answerMs, 1.0));
    // The exit code lets a script judge the run: 0 when each expected delivery arrived once, in
    // order and in time with no send refused, 2 when one of these failed, and 1 when the setup or
    // the logins failed.
    const bool sound
        = drained && all.duplicated == 0 && all.outOfOrder == 0 && expected == all.unique && all.refused == 0;
    return sound ? 0 : 2;
}
