/*
 * Remembers the answer to a write under user, method, path and key, so that a repeat can be
 * answered from the table. find returns the stored fingerprint along with status and body but does
 * not compare it; that is left to the caller.
 */
#include "store/idempotency_store.h"

#include "store/database.h"

#include <QDateTime>

namespace {

constexpr qint64 kKeptMs = 24LL * 3600 * 1000;

} // namespace

IdempotencyStore::IdempotencyStore(Database &db)
    : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS idempotency_keys ("
              " user_id INTEGER NOT NULL, method TEXT NOT NULL, path TEXT NOT NULL, key TEXT NOT NULL,"
              " fingerprint TEXT NOT NULL, status INTEGER NOT NULL, body BLOB NOT NULL, created_at INTEGER NOT NULL,"
              " PRIMARY KEY (user_id, method, path, key))");
}

std::optional<IdempotencyStore::Stored> IdempotencyStore::find(const Scope &scope)
{
    // A row exactly 24 hours old is still found. Older rows stay in the table but are ignored
    // until save overwrites them.
    const qint64 oldest = QDateTime::currentMSecsSinceEpoch() - kKeptMs;
    const std::optional<SqlRow> row = m_db.row(
        "SELECT fingerprint, status, body FROM idempotency_keys"
        " WHERE user_id = ? AND method = ? AND path = ? AND key = ? AND created_at >= ?",
        scope.userId, scope.method, scope.path, scope.key, oldest);
    if (!row)
        return std::nullopt;
    return Stored{row->blob("fingerprint"), static_cast<int>(row->integer("status")), row->blob("body")};
}

void IdempotencyStore::save(const Scope &scope, const QByteArray &fingerprint, int status, const QByteArray &body)
{
    // An expired row still holds the primary key, so a plain INSERT would fail on it. REPLACE also
    // overwrites a fresh answer and restarts its day.
    m_db.run("INSERT OR REPLACE INTO idempotency_keys (user_id, method, path, key, fingerprint, status, body, created_at)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        scope.userId, scope.method, scope.path, scope.key, QString::fromLatin1(fingerprint), status, body,
        QDateTime::currentMSecsSinceEpoch());
}
