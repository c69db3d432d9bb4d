/*
 * Keeps user accounts as rows of the users table and turns them into Account values and back. The
 * constructor creates the table if needed, so the other methods can count on it. Lookups share one
 * column list and one row reader, and answer nullopt when no row matches. Creating an account
 * fills in what the caller left open and returns the completed value, while an update writes the
 * account's fields as given.
 */
#include "store/account_store.h"

#include "core/times.h"
#include "store/database.h"

namespace {

// Every column fromRow reads by name has to be listed here, since the lookups select nothing else.
constexpr const char *kColumns = "id, phone, password_hash, cobo_id, nickname, avatar_path, bio, gender, birthday, region,"
                                 " next_step, profile_version, created_at, extra";

Account fromRow(const SqlRow &row)
{
    Account account;
    account.id = row.integer("id");
    account.phone = row.text("phone");
    account.passwordHash = row.text("password_hash");
    account.coboId = row.text("cobo_id");
    account.nickname = row.text("nickname");
    account.avatarPath = row.text("avatar_path");
    account.bio = row.text("bio");
    account.gender = row.text("gender");
    account.birthday = row.text("birthday");
    account.region = row.text("region");
    account.nextStep = row.text("next_step");
    account.profileVersion = row.integer("profile_version");
    account.createdAt = row.integer("created_at");
    account.extra = row.json("extra");
    // Callers can count on an object: a stored array, number or null is replaced by {} in the
    // value returned, while the row stays as it is.
    if (!account.extra.is_object())
        account.extra = Json::object();
    return account;
}

std::optional<Account> first(Database &db, const QString &sql, const SqlValue &value)
{
    // Held in a local because constData() points into it and must stay valid during the query. The
    // looked-up value is bound to the "?", not pasted into the SQL.
    const QByteArray text = sql.toUtf8();
    const std::optional<SqlRow> row = db.row(text.constData(), value);
    if (!row)
        return std::nullopt;
    return fromRow(*row);
}

} // namespace

AccountStore::AccountStore(Database &db)
    : m_db(db)
{
    // phone and cobo_id may be NULL, and UNIQUE lets several rows hold NULL where a second empty
    // string would clash. That is why create and update turn empty ones into NULL.
    m_db.exec("CREATE TABLE IF NOT EXISTS users ("
              " id INTEGER PRIMARY KEY, phone TEXT UNIQUE, password_hash TEXT NOT NULL DEFAULT '',"
              " cobo_id TEXT UNIQUE, nickname TEXT NOT NULL DEFAULT '', avatar_path TEXT NOT NULL DEFAULT '',"
              " bio TEXT NOT NULL DEFAULT '', gender TEXT NOT NULL DEFAULT '', birthday TEXT NOT NULL DEFAULT '',"
              " region TEXT NOT NULL DEFAULT '', next_step TEXT NOT NULL DEFAULT 'complete_profile',"
              " profile_version INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL,"
              " extra TEXT NOT NULL DEFAULT '{}')");
}

std::optional<Account> AccountStore::byId(qint64 id) const
{
    return first(m_db, QStringLiteral("SELECT %1 FROM users WHERE id = ?").arg(QLatin1String(kColumns)), id);
}

std::optional<Account> AccountStore::byPhone(const QString &phone) const
{
    return first(m_db, QStringLiteral("SELECT %1 FROM users WHERE phone = ?").arg(QLatin1String(kColumns)), phone);
}

std::optional<Account> AccountStore::byCoboId(const QString &coboId) const
{
    return first(m_db, QStringLiteral("SELECT %1 FROM users WHERE cobo_id = ?").arg(QLatin1String(kColumns)), coboId);
}

bool AccountStore::exists(qint64 id) const
{
    // The 0 is the result when no row matches, so a missing id compares unequal to 1.
    return m_db.scalar(0, "SELECT 1 FROM users WHERE id = ?", id) == 1;
}

Account AccountStore::create(Account account)
{
    if (account.createdAt == 0)
        account.createdAt = times::nowMs();
    // Values are bound by position and must follow the column list's order. An id of 0 or less
    // goes in as NULL, which has the database number the row.
    m_db.run("INSERT INTO users (id, phone, password_hash, cobo_id, nickname, avatar_path, bio, gender, birthday, region,"
             " next_step, profile_version, created_at, extra) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        account.id > 0 ? SqlValue(account.id) : SqlValue(nullptr),
        account.phone.isEmpty() ? SqlValue(nullptr) : SqlValue(account.phone), account.passwordHash,
        account.coboId.isEmpty() ? SqlValue(nullptr) : SqlValue(account.coboId), account.nickname, account.avatarPath,
        account.bio, account.gender, account.birthday, account.region,
        account.nextStep.isEmpty() ? QStringLiteral("complete_profile") : account.nextStep, account.profileVersion,
        account.createdAt, account.extra);
    account.id = m_db.lastInsertId();
    if (account.coboId.isEmpty()) {
        // The default needs the row's id, hence a second statement after the insert: id 7 gives
        // "cobo100007".
        account.coboId = QStringLiteral("cobo%1").arg(100000 + account.id);
        m_db.run("UPDATE users SET cobo_id = ? WHERE id = ?", account.coboId, account.id);
    }
    // The insert bound the default without changing the account, so it is set here for the
    // returned value to match the row.
    if (account.nextStep.isEmpty())
        account.nextStep = QStringLiteral("complete_profile");
    return account;
}

void AccountStore::update(const Account &account)
{
    // created_at is left out and keeps its first value. profile_version is stored as passed;
    // raising it is up to the caller. An id without a row changes nothing.
    m_db.run("UPDATE users SET phone = ?, password_hash = ?, cobo_id = ?, nickname = ?, avatar_path = ?, bio = ?,"
             " gender = ?, birthday = ?, region = ?, next_step = ?, profile_version = ?, extra = ? WHERE id = ?",
        account.phone.isEmpty() ? SqlValue(nullptr) : SqlValue(account.phone), account.passwordHash,
        account.coboId.isEmpty() ? SqlValue(nullptr) : SqlValue(account.coboId), account.nickname, account.avatarPath,
        account.bio, account.gender, account.birthday, account.region, account.nextStep, account.profileVersion,
        account.extra, account.id);
}
