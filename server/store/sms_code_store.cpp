/*
 * Hands out short numeric codes and checks them against one row per phone and scene. Issuing
 * overwrites that row and returns the plain code to the caller, and consuming compares a guess
 * with the stored digest and updates the row. The caller passes the time to both, so they must use
 * the same clock.
 */
#include "store/sms_code_store.h"

#include "core/secrets.h"
#include "store/database.h"

#include <openssl/crypto.h>

SmsCodeStore::SmsCodeStore(Database &db)
    : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS sms_codes ("
              " phone TEXT NOT NULL, scene TEXT NOT NULL, salt TEXT NOT NULL, code_digest TEXT NOT NULL,"
              " sent_at INTEGER NOT NULL, expires_at INTEGER NOT NULL, attempts INTEGER NOT NULL DEFAULT 0,"
              " PRIMARY KEY (phone, scene))");
}

std::optional<QString> SmsCodeStore::issue(const QString &phone, const QString &scene, qint64 nowMs)
{
    std::optional<QString> issued;
    m_db.transaction([&] {
        // The newest sending time over all scenes counts. After a code at 100000, a call at 159999
        // is refused and one at 160000 goes through.
        const qint64 lastSent = m_db.scalar(0, "SELECT MAX(sent_at) FROM sms_codes WHERE phone = ?", phone);
        if (lastSent > 0 && nowMs - lastSent < kResendIntervalMs)
            return;
        const QString code = secrets::randomDigits(6);
        const QString salt = secrets::randomToken(16);
        // Replacing the row also resets the attempts to 0 and makes the earlier code of this scene
        // useless.
        m_db.run("INSERT OR REPLACE INTO sms_codes (phone, scene, salt, code_digest, sent_at, expires_at, attempts)"
                 " VALUES (?, ?, ?, ?, ?, ?, 0)",
            phone, scene, salt, secrets::digest(salt + code), nowMs, nowMs + kLifetimeMs);
        issued = code;
    });
    return issued;
}

bool SmsCodeStore::consume(const QString &phone, const QString &scene, const QString &code, qint64 nowMs)
{
    bool matched = false;
    m_db.transaction([&] {
        const std::optional<SqlRow> row = m_db.row(
            "SELECT salt, code_digest, expires_at, attempts FROM sms_codes WHERE phone = ? AND scene = ?", phone, scene);
        // The fifth miss raises attempts from 4 to 5, so from then on even the right code is
        // refused.
        if (!row || row->integer("expires_at") <= nowMs || row->integer("attempts") >= kMaxAttempts)
            return;
        const QByteArray expected = row->text("code_digest").toLatin1();
        const QByteArray actual = secrets::digest(row->text("salt") + code).toLatin1();
        // CRYPTO_memcmp takes the same time wherever the bytes differ, but needs equal lengths,
        // hence the size test first.
        matched = expected.size() == actual.size() && CRYPTO_memcmp(expected.constData(), actual.constData(), actual.size()) == 0;
        if (matched) {
            // Spent, but its sending time still counts for the one-a-minute rule.
            m_db.run("UPDATE sms_codes SET expires_at = 0, attempts = ? WHERE phone = ? AND scene = ?", kMaxAttempts,
                phone, scene);
        } else {
            m_db.run("UPDATE sms_codes SET attempts = attempts + 1 WHERE phone = ? AND scene = ?", phone, scene);
        }
    });
    return matched;
}
