/*
 * Keeps the setup tokens between an SMS sign-in and the password setup that follows. issue() hands
 * out the plain token once and stores its digest; take() digests what the client sends and looks
 * for that row.
 */
#include "api/auth/password_setup_store.h"

#include "core/secrets.h"
#include "store/database.h"

PasswordSetupStore::PasswordSetupStore(Database &db)
    : m_db(db)
{
}

void PasswordSetupStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS password_setups ("
              " token_digest TEXT PRIMARY KEY, phone TEXT NOT NULL, expires_at INTEGER NOT NULL, used INTEGER NOT NULL DEFAULT 0)");
}

PasswordSetupStore::Issued PasswordSetupStore::issue(const QString &phone, qint64 nowMs)
{
    Issued issued{secrets::randomToken(), nowMs + kLifetimeMs};
    // Used rows also stay until they expire and are swept here. A token issued at 1000000 expires
    // at 1600000: take() accepts it at 1599999 and refuses it at 1600000.
    m_db.run("DELETE FROM password_setups WHERE expires_at <= ?", nowMs);
    m_db.run("INSERT INTO password_setups (token_digest, phone, expires_at) VALUES (?, ?, ?)",
        secrets::digest(issued.token), phone, issued.expiresAt);
    return issued;
}

std::optional<QString> PasswordSetupStore::take(const QString &token, qint64 nowMs)
{
    const QString digest = secrets::digest(token);
    const std::optional<SqlRow> row
        = m_db.row("SELECT phone, expires_at, used FROM password_setups WHERE token_digest = ?", digest);
    if (!row || row->integer("used") != 0 || row->integer("expires_at") <= nowMs)
        return std::nullopt;
    m_db.run("UPDATE password_setups SET used = 1 WHERE token_digest = ?", digest);
    return row->text("phone");
}
