/*
 * Keeps sign-ins in two tables: a sessions row says whose session it is and whether it has ended,
 * and a session_tokens row holds one token pair pointing at it. Issuing starts a session with its
 * first pair, resolving maps an access token to its user, and refreshing trades a refresh token
 * for a new pair in the same session. Both lookups join the session row, so setting ended_at there
 * cuts off its pairs without touching the token rows.
 */
#include "store/session_token_store.h"

#include "core/secrets.h"
#include "core/times.h"
#include "store/database.h"

// A null ended_at marks an open session, and every check below relies on that. The UNIQUE
// refresh_digest makes a refresh token lead to one row at most.
SessionTokenStore::SessionTokenStore(Database &db)
    : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS sessions ("
              " id TEXT PRIMARY KEY, user_id INTEGER NOT NULL, device_id TEXT NOT NULL DEFAULT '',"
              " created_at INTEGER NOT NULL, ended_at INTEGER)");
    // One row per pair handed out; a refreshed pair keeps the request id and the digest of the token it replaced.
    m_db.exec("CREATE TABLE IF NOT EXISTS session_tokens ("
              " access_digest TEXT PRIMARY KEY, refresh_digest TEXT NOT NULL UNIQUE, session_id TEXT NOT NULL,"
              " access_expires_at INTEGER NOT NULL, refresh_expires_at INTEGER NOT NULL,"
              " replaced_refresh_digest TEXT, refresh_request_id TEXT, spent INTEGER NOT NULL DEFAULT 0,"
              " access_token_sealed TEXT, refresh_token_sealed TEXT)");
}

SessionTokenStore::Issued SessionTokenStore::issue(qint64 userId, const QString &deviceId)
{
    Issued issued;
    issued.sessionId = secrets::uuid();
    issued.userId = userId;
    issued.accessToken = secrets::randomToken();
    issued.refreshToken = secrets::randomToken();
    // One clock reading serves all three times. With now at 1000000 and the default lifetime of
    // 7200000 ms, the access token ends at 8200000.
    const qint64 now = times::nowMs();
    issued.accessExpiresAt = now + m_accessLifetimeMs;
    issued.refreshExpiresAt = now + m_refreshLifetimeMs;
    // Both rows are stored together, because a token row without its session would drop out of the
    // joins in resolve and refresh.
    m_db.transaction([&] {
        m_db.run("INSERT INTO sessions (id, user_id, device_id, created_at) VALUES (?, ?, ?, ?)", issued.sessionId,
            userId, deviceId, now);
        m_db.run("INSERT INTO session_tokens (access_digest, refresh_digest, session_id, access_expires_at,"
                 " refresh_expires_at) VALUES (?, ?, ?, ?, ?)",
            secrets::digest(issued.accessToken), secrets::digest(issued.refreshToken), issued.sessionId,
            issued.accessExpiresAt, issued.refreshExpiresAt);
    });
    return issued;
}

SessionTokenStore::Resolved SessionTokenStore::resolve(const QString &accessToken) const
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT t.access_expires_at, s.user_id, s.id, s.ended_at FROM session_tokens t JOIN sessions s ON s.id = t.session_id"
        " WHERE t.access_digest = ?",
        secrets::digest(accessToken));
    // A token without a row and a token of an ended session get the same default answer: Unknown,
    // user 0, no session id.
    if (!row || !row->isNull("ended_at"))
        return {};
    Resolved resolved;
    resolved.userId = row->integer("user_id");
    resolved.sessionId = row->text("id");
    // Validity ends at the expiry millisecond itself. An expired token of an open session still
    // names its user and session, and a pair replaced by refresh lands here too, as its expiry was
    // set to 0.
    resolved.verdict = row->integer("access_expires_at") > times::nowMs() ? Verdict::Valid : Verdict::Expired;
    return resolved;
}

// The returns inside the lambda leave only the transaction body, so each refusal ends with result
// still empty. Spending the old pair and storing the new one share the transaction, so a session
// is not left without a usable pair halfway.
std::optional<SessionTokenStore::Issued> SessionTokenStore::refresh(const QString &refreshToken, const QString &requestId)
{
    const QString digest = secrets::digest(refreshToken);
    std::optional<Issued> result;
    m_db.transaction([&] {
        // A retry of a refresh that already succeeded: the pair it made is handed out again. Only the digests are
        // stored, so the replay keeps the tokens of the first answer sealed under the request's own secret.
        if (!requestId.isEmpty()) {
            // This lookup has to come before the normal one: after a successful refresh the
            // presented token is already spent, and the check further down would refuse the retry.
            const std::optional<SqlRow> earlier = m_db.row(
                "SELECT t.session_id, t.access_expires_at, t.refresh_expires_at, t.access_token_sealed,"
                " t.refresh_token_sealed, t.spent, s.user_id, s.ended_at FROM session_tokens t"
                " JOIN sessions s ON s.id = t.session_id WHERE t.replaced_refresh_digest = ? AND t.refresh_request_id = ?",
                digest, requestId);
            if (earlier) {
                // The pair that refresh made was itself refreshed since: the client moved on, and an old replay gets
                // nothing rather than a spent pair.
                if (!earlier->isNull("ended_at") || earlier->integer("spent") != 0)
                    return;
                // The key must be built exactly as in the sealing step below. The caller supplies
                // the plain refresh token again, since the table keeps just its digest.
                const QString key = refreshToken + QLatin1Char('|') + requestId;
                Issued again;
                again.sessionId = earlier->text("session_id");
                again.userId = earlier->integer("user_id");
                again.accessExpiresAt = earlier->integer("access_expires_at");
                again.refreshExpiresAt = earlier->integer("refresh_expires_at");
                again.accessToken = secrets::unseal(earlier->text("access_token_sealed"), key);
                again.refreshToken = secrets::unseal(earlier->text("refresh_token_sealed"), key);
                // If either token comes back empty, the answer is nullopt rather than half a pair.
                if (!again.accessToken.isEmpty() && !again.refreshToken.isEmpty())
                    result = again;
                return;
            }
        }
        const std::optional<SqlRow> current = m_db.row(
            "SELECT t.session_id, t.refresh_expires_at, t.spent, s.user_id, s.ended_at FROM session_tokens t"
            " JOIN sessions s ON s.id = t.session_id WHERE t.refresh_digest = ?",
            digest);
        if (!current || current->integer("spent") != 0 || !current->isNull("ended_at")
            || current->integer("refresh_expires_at") <= times::nowMs())
            return;
        Issued next;
        next.sessionId = current->text("session_id");
        next.userId = current->integer("user_id");
        next.accessToken = secrets::randomToken();
        next.refreshToken = secrets::randomToken();
        const qint64 now = times::nowMs();
        next.accessExpiresAt = now + m_accessLifetimeMs;
        next.refreshExpiresAt = now + m_refreshLifetimeMs;
        const QString key = refreshToken + QLatin1Char('|') + requestId;
        // The old access token ends with its refresh token instead of living out its own time. The
        // row stays, so a second use of the token finds it spent.
        m_db.run("UPDATE session_tokens SET spent = 1, access_expires_at = 0 WHERE refresh_digest = ?", digest);
        // Without a request id the column is null, which an SQL equality test never matches, so
        // such a refresh cannot be replayed and nothing is sealed for it.
        m_db.run("INSERT INTO session_tokens (access_digest, refresh_digest, session_id, access_expires_at,"
                 " refresh_expires_at, replaced_refresh_digest, refresh_request_id, access_token_sealed,"
                 " refresh_token_sealed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            secrets::digest(next.accessToken), secrets::digest(next.refreshToken), next.sessionId, next.accessExpiresAt,
            next.refreshExpiresAt, digest, requestId.isEmpty() ? SqlValue(nullptr) : SqlValue(requestId),
            requestId.isEmpty() ? QString() : secrets::seal(next.accessToken, key),
            requestId.isEmpty() ? QString() : secrets::seal(next.refreshToken, key));
        result = next;
    });
    return result;
}

void SessionTokenStore::revoke(const QString &sessionId)
{
    // The null test keeps the first end time. A second revoke, or one for an unknown id, changes
    // no row, so the listener is not told again.
    m_db.run("UPDATE sessions SET ended_at = ? WHERE id = ? AND ended_at IS NULL", times::nowMs(), sessionId);
    if (m_db.changes() > 0)
        ended({sessionId});
}

void SessionTokenStore::revokeAllOf(qint64 userId)
{
    // The ids are collected before the update, because afterwards the same condition would no
    // longer find these sessions.
    QStringList open;
    for (const SqlRow &row : m_db.rows("SELECT id FROM sessions WHERE user_id = ? AND ended_at IS NULL", userId))
        open.append(row.text("id"));
    m_db.run("UPDATE sessions SET ended_at = ? WHERE user_id = ? AND ended_at IS NULL", times::nowMs(), userId);
    ended(open);
}

// Runs after the rows are updated, so a listener that calls resolve already gets Unknown. It is
// skipped when no listener is set or no session ended.
void SessionTokenStore::ended(const QStringList &sessionIds) const
{
    if (m_ended && !sessionIds.isEmpty())
        m_ended(sessionIds);
}
