#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Database;

// Signed-in sessions and their tokens. Tokens are random and kept only as SHA-256 digests. An access token
// lives two hours and a refresh token thirty days; a refresh with the same request id and refresh token answers
// the same new pair again (a client that lost the first answer retries safely), and any other use of a spent
// refresh token is refused.
class SessionTokenStore final {
public:
    struct Issued {
        QString sessionId;
        QString accessToken;
        QString refreshToken;
        qint64 accessExpiresAt = 0;
        qint64 refreshExpiresAt = 0;
        qint64 userId = 0;
    };
    enum class Verdict { Valid, Expired, Unknown };
    struct Resolved {
        Verdict verdict = Verdict::Unknown;
        qint64 userId = 0;
        QString sessionId;
    };

    explicit SessionTokenStore(Database &db);

    void setAccessLifetimeMs(qint64 ms) { m_accessLifetimeMs = ms; }
    Issued issue(qint64 userId, const QString &deviceId = {});
    [[nodiscard]] Resolved resolve(const QString &accessToken) const;
    // The new pair, or nullopt when the refresh token is unknown, spent (under another request id), expired or
    // its session ended.
    std::optional<Issued> refresh(const QString &refreshToken, const QString &requestId);
    void revoke(const QString &sessionId);
    void revokeAllOf(qint64 userId);
    // Told the ids of the sessions a revoke just ended, so what was handed out for them (chat signatures) ends too.
    void setEndedListener(std::function<void(const QStringList &sessionIds)> listener) { m_ended = std::move(listener); }

private:
    void ended(const QStringList &sessionIds) const;

    Database &m_db;
    std::function<void(const QStringList &)> m_ended;
    qint64 m_accessLifetimeMs = 2LL * 3600 * 1000;
    qint64 m_refreshLifetimeMs = 30LL * 24 * 3600 * 1000;
};
