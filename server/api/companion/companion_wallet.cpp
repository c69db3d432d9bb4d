/*
 * Keeps one JSON record of balances per user in a table of its own, and the ledger entries as rows
 * of CompanionRows. Reads start from stored(), which gives an empty account for a user without a
 * row; account() adds figures worked out from the user's coupons, invitations and withdrawals at
 * the moment of asking. A balance change goes through apply(), which rewrites the record and hands
 * its entries to appendEntry(), while seed() and extendLedger() append entries without moving a
 * stored balance. createSchema() has to run before an account is read or written.
 */
#include "api/companion/companion_wallet.h"

#include "api/companion/companion_rows.h"
#include "core/times.h"
#include "store/database.h"

namespace {

constexpr qint64 kHourMs = 3600LL * 1000;

// The integer fields that emptyAccount(), seed() and account() all walk through, so a field added
// here is defaulted, seeded and answered alike.
const char *const kAccountIntegers[] = {"available_points", "frozen_points", "points_debt", "available_cash_minor",
    "frozen_cash_minor", "cash_debt_minor"};

// Version 0 marks an account that has never been written: the first apply() stores it as version
// 1, the version seeded accounts start with.
Json emptyAccount()
{
    Json account = Json::object();
    account["version"] = 0;
    for (const char *key : kAccountIntegers)
        account[key] = 0;
    account["cash_channel_enabled"] = false;
    account["withdrawal_restricted"] = false;
    return account;
}

// Sample times: `days` and `hours` before now.
qint64 agoMs(const Json &source, qint64 nowMs)
{
    // Both parts add up: days_ago 1 with hours_ago 2 is 26 hours before now, and an entry with
    // neither falls on now itself.
    return nowMs - source.value("days_ago", 0) * CompanionWallet::kDayMs - source.value("hours_ago", 0) * kHourMs;
}

} // namespace

CompanionWallet::CompanionWallet(Database &db, CompanionRows &rows)
    : m_db(db)
    , m_rows(rows)
{
}

void CompanionWallet::createSchema()
{
    // Existing accounts are left as they are when the table is already there.
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_accounts (user_id INTEGER PRIMARY KEY, record TEXT NOT NULL)");
}

qint64 CompanionWallet::beijingDayStart(qint64 epochMs)
{
    const qint64 beijing = 8 * kHourMs;
    // Shifting by eight hours first makes the division cut at Beijing midnight instead of UTC
    // midnight. Epoch 0 is 08:00 in Beijing: 28800000 / 86400000 is 0, so the result is -28800000,
    // eight hours earlier.
    return (epochMs + beijing) / kDayMs * kDayMs - beijing;
}

void CompanionWallet::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    for (const Json &source : world.value("accounts", Json::array())) {
        Json account = emptyAccount();
        account["version"] = 1;
        for (const char *key : kAccountIntegers)
            account[key] = source.value(key, 0);
        account["cash_channel_enabled"] = source.value("cash_channel_enabled", false);
        account["withdrawal_restricted"] = source.value("withdrawal_restricted", false);
        // A plain INSERT, unlike the one in apply(): user_id is the primary key, so the sample
        // world may name a user once and the user must not have an account yet.
        m_db.run("INSERT INTO companion_accounts (user_id, record) VALUES (?, ?)", json::integer(source, "user_id").value_or(0),
            account);
    }
    // These entries go straight to appendEntry(), not apply(), because the balances above are
    // already the final ones.
    for (const Json &entry : world.value("ledger", Json::array()))
        appendEntry(json::integer(entry, "user_id").value_or(0), json::string(entry, "asset").value_or(QStringLiteral("points")),
            entry.value("delta", 0), json::string(entry, "reason").value_or(QString()), agoMs(entry, nowMs));

    // A long points history: the pattern's entries one after another, every 36 hours back from two hours ago, and
    // under them the opening entry that makes them add up to the account's points.
    const Json history = world.value("points_history", Json::object());
    const qint64 userId = json::integer(history, "user_id").value_or(0);
    const Json pattern = history.value("pattern", Json::array());
    const qint64 count = history.value("entries", 0);
    // Two is the smallest history: one entry of the pattern and the opening entry below it. An
    // empty pattern must stop here, since its size is the divisor in the loop.
    if (userId == 0 || pattern.empty() || count < 2)
        return;
    qint64 sum = 0;
    qint64 at = nowMs - 2 * kHourMs;
    // With 5 entries and a pattern of 3, the loop writes steps 0, 1, 2, 0 at 2, 38, 74 and 110
    // hours ago and leaves `at` at 146 hours for the opening entry.
    for (qint64 i = 0; i < count - 1; ++i, at -= 36 * kHourMs) {
        const Json &step = pattern[size_t(i) % pattern.size()];
        const qint64 delta = step.value("delta", 0);
        sum += delta;
        appendEntry(userId, QStringLiteral("points"), delta, json::string(step, "reason").value_or(QString()), at);
    }
    // Reads the balance back, so the accounts have to be seeded first. With 500 points and
    // generated entries summing to 120, the opening entry is 380.
    appendEntry(userId, QStringLiteral("points"), stored(userId).value("available_points", 0) - sum,
        json::string(history, "opening_reason").value_or(QString()), at);
}

Json CompanionWallet::stored(qint64 userId) const
{
    if (const std::optional<SqlRow> row = m_db.row("SELECT record FROM companion_accounts WHERE user_id = ?", userId))
        return row->json("record");
    return emptyAccount();
}

qint64 CompanionWallet::version(qint64 userId) const
{
    return stored(userId).value("version", 0);
}

Json CompanionWallet::account(qint64 userId, qint64 nowMs) const
{
    Json account = stored(userId);
    qint64 usable = 0;
    for (const CompanionRows::Row &coupon : m_rows.all({companionKind::coupon, userId, {}, QStringLiteral("available")})) {
        const std::optional<qint64> expires = times::parseIso(json::string(coupon.record, "expires_at").value_or(QString()));
        // A coupon whose expiry is absent or unreadable counts as usable; one that expires exactly
        // now does not.
        if (!expires || *expires > nowMs)
            ++usable;
    }
    // Fetched in every status, because having no invitations at all is answered differently from
    // having none under review.
    const std::vector<CompanionRows::Row> invitations = m_rows.all({companionKind::invitation, userId, {}, {}});
    qint64 pendingReward = 0;
    for (const CompanionRows::Row &invitation : invitations) {
        if (invitation.status == QLatin1String("pending_review") || invitation.status == QLatin1String("approved"))
            pendingReward += invitation.record.value("reward_minor", 0);
    }
    bool usedToday = false;
    const qint64 today = beijingDayStart(nowMs);
    for (const CompanionRows::Row &withdrawal : m_rows.all({companionKind::withdrawal, userId, {}, {}}))
        usedToday = usedToday || withdrawal.sortAt >= today;

    Json answer = Json::object();
    answer["version"] = account.value("version", 0);
    for (const char *key : kAccountIntegers)
        answer[key] = account.value(key, 0);
    answer["pending_invitation_reward_minor"] = invitations.empty() ? Json(nullptr) : Json(pendingReward);
    answer["available_coupon_count"] = usable;
    answer["cash_channel_enabled"] = account.value("cash_channel_enabled", false);
    answer["withdrawal_restricted"] = account.value("withdrawal_restricted", false);
    answer["withdrawal_used_today"] = usedToday;
    return answer;
}

// Changes are relative, and the resulting balances are not checked here; withdraw() compares the
// amount with the available cash before it calls. The version moves by one even when nothing else
// does.
void CompanionWallet::apply(qint64 userId, const Change &change, qint64 nowMs)
{
    Json account = stored(userId);
    account["version"] = account.value("version", 0) + 1;
    account["available_points"] = account.value("available_points", 0) + change.points;
    account["available_cash_minor"] = account.value("available_cash_minor", 0) + change.cash;
    account["frozen_cash_minor"] = account.value("frozen_cash_minor", 0) + change.frozenCash;
    // The upsert creates the row on the first change of a user who had none.
    m_db.run("INSERT INTO companion_accounts (user_id, record) VALUES (?, ?)"
             " ON CONFLICT (user_id) DO UPDATE SET record = excluded.record",
        userId, account);
    // A change of points and cash together writes two entries with the same reason and time; a
    // change of frozen cash alone writes none.
    if (change.points != 0)
        appendEntry(userId, QStringLiteral("points"), change.points, change.reason, nowMs);
    if (change.cash != 0)
        appendEntry(userId, QStringLiteral("cash"), change.cash, change.reason, nowMs);
}

void CompanionWallet::appendEntry(qint64 userId, const QString &asset, qint64 delta, const QString &reason, qint64 atMs)
{
    Json entry = Json::object();
    entry["version"] = 1;
    entry["asset"] = json::utf8(asset);
    entry["delta"] = delta;
    entry["reason"] = json::utf8(reason);
    entry["created_at"] = json::utf8(times::iso(atMs));
    // The asset is also the row's tag, which is what ledger() and extendLedger() filter by.
    m_rows.insert({companionKind::ledger, userId, asset, {}}, QStringLiteral("cl-"), atMs, std::move(entry));
}

Json CompanionWallet::ledger(qint64 userId, const QString &asset, const QString &cursor, int limit) const
{
    return m_rows.page({companionKind::ledger, userId, asset, {}}, cursor, limit);
}

qint64 CompanionWallet::extendLedger(qint64 userId, const QString &asset, qint64 total, qint64 nowMs)
{
    const CompanionRows::Filter entries{companionKind::ledger, userId, asset, {}};
    const qint64 missing = total - m_rows.count(entries);
    if (missing <= 0)
        return 0;
    // Starts an hour before the oldest entry, so the additions sort below the existing ones; an
    // empty ledger starts an hour before now.
    qint64 at = m_rows.oldest(entries).value_or(nowMs) - kHourMs;
    m_db.transaction([&] {
        for (qint64 i = 0; i < missing; ++i, at -= 3 * kHourMs) {
            // The last of an odd number has nothing to cancel out: it moves nothing.
            const bool last = i + 1 == missing && missing % 2 == 1;
            // Going back in time the entries run -5, +5, -5, +5, so in each pair the points are
            // earned before they expire. Five missing entries end with a 0, keeping the sum at
            // zero.
            const qint64 delta = last ? 0 : (i % 2 == 0 ? -5 : 5);
            const QString reason = last ? QStringLiteral("积分核对") : delta > 0 ? QStringLiteral("每日签到") : QStringLiteral("签到积分到期");
            appendEntry(userId, asset, delta, reason, at);
        }
    });
    return missing;
}
