#pragma once

#include "models/im/im_client_exception.h"
#include "utils/instant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The pace of the friend receive-option writes: the friends waiting for a write in the order they came, each with
// its attempts and its next allowed time; one write a second at most; three attempts per friend, backing off 2 s
// and then 10 s; a rate limit from the chat service blocks every write for 30 s, then 60 s, and after three strikes
// until the queue has drained with a success in between. A manual sync writes once past a friend's attempts or
// the strikes.
class ImFriendWritePacing final {
public:
    static constexpr int kMaxAttempts = 3;
    static constexpr int kMaxStrikes = 3;
    static constexpr qint64 kRateLimitCode = 22006;

    enum class Admission { write, defer };

    [[nodiscard]] bool isEmpty() const { return m_retries.isEmpty(); }
    [[nodiscard]] qsizetype size() const { return m_retries.size(); }
    // The friends waiting, in the order they came.
    [[nodiscard]] const QList<QString> &order() const { return m_order; }
    // Puts the friend in the queue (at the end, when it was not there).
    void enqueue(const QString &id);
    void remove(const QString &id);
    // Forgets the queue and every limit (another account or chat app).
    void reset();
    // Gives every friend its attempts back (another context).
    void restartAttempts();

    // Whether the friend may be written now; a write admitted holds the next one back by the spacing.
    [[nodiscard]] Admission admit(const QString &id, Instant now, bool manual);
    // When the next write is due, if any friend may still be written.
    [[nodiscard]] std::optional<Instant> nextDue(Instant now) const;
    // Whether a batch must stop before its next friend.
    [[nodiscard]] bool mustPause(Instant now) const;
    // A write failed: a rejected account, configuration or credential uses up the friend's attempts; anything else
    // backs off. A rate limit is recorded with recordRateLimit instead.
    void recordFailure(const QString &id, std::optional<ImFailureKind> kind, Instant now);
    // Returns how long every write is blocked.
    std::chrono::seconds recordRateLimit(Instant now);
    void recordSuccess();
    // The queue drained: a rate limit followed by a success is forgotten.
    void settle();

private:
    struct Retry {
        int attempts = 0;
        std::optional<Instant> nextAttemptAt;
    };

    QList<QString> m_order;
    QHash<QString, Retry> m_retries;
    std::optional<Instant> m_nextWriteAt;
    std::optional<Instant> m_rateLimitedUntil;
    int m_strikes = 0;
    bool m_recovering = false;
};
