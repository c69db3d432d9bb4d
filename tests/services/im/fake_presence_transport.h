#pragma once

#include "async/completer.h"
#include "services/im/im_presence_transport.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QStringList>

#include <deque>
#include <map>

// Lets every posted step run: a settled result resumes its awaiter from a posted event, which may post more.
inline void flushPresenceEvents()
{
    for (int i = 0; i < 10; ++i)
        testsupport::drainEvents();
}

// A scriptable presence transport: records every call with the fake clock's time, fails the next calls
// of an operation with the codes queued for it, and answers queries at once or, when holding, when the
// test releases them.
class FakePresenceTransport final : public ImPresenceTransport {
public:
    explicit FakePresenceTransport(testsupport::FakeClock &clock)
        : m_clock(clock)
    {
    }

    struct Call {
        QString text; // "subscribe:bob"
        Instant at;
    };

    std::vector<Call> calls;
    ImUserPresence answer = ImUserPresence::Online;
    bool holdQueries = false;
    std::deque<Completer<ImUserPresence>> heldQueries;
    std::map<QString, std::deque<qint64>> failures; // operation -> codes of its next calls
    bool disposed = false;

    [[nodiscard]] QStringList callTexts() const
    {
        QStringList texts;
        for (const auto &call : calls)
            texts << call.text;
        return texts;
    }

    void push(const QHash<QString, ImUserPresence> &presences) { m_changes.emit(presences); }

    QCoro::Task<ImUserPresence> query(QString peerId) override
    {
        record(QStringLiteral("query"), peerId);
        if (holdQueries) {
            Completer<ImUserPresence> held;
            heldQueries.push_back(held);
            auto waiting = held.future();
            co_return co_await std::move(waiting);
        }
        co_return answer;
    }

    QCoro::Task<void> subscribe(QString peerId) override
    {
        record(QStringLiteral("subscribe"), peerId);
        co_return;
    }

    QCoro::Task<void> unsubscribe(QString peerId) override
    {
        record(QStringLiteral("unsubscribe"), peerId);
        co_return;
    }

    Broadcast<QHash<QString, ImUserPresence>> &changes() override { return m_changes; }
    void dispose() override { disposed = true; }

private:
    void record(const QString &operation, const QString &peerId)
    {
        calls.push_back({ operation + u':' + peerId, m_clock.now() });
        auto &queued = failures[operation];
        if (!queued.empty()) {
            const qint64 code = queued.front();
            queued.pop_front();
            throw imPresenceError(code);
        }
    }

    testsupport::FakeClock &m_clock;
    Broadcast<QHash<QString, ImUserPresence>> m_changes;
};
