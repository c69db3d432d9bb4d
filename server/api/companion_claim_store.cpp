/*
 * Moves a booking between open and held by one staff member. Both changes follow one path: load
 * the row, check who is asking, check the status and then the version, edit the JSON record, and
 * write it back together with the provider_id and status_group columns. The columns repeat what
 * the record says, so they must change in the same UPDATE. The viewer's role and actions are added
 * to the reply only after the write.
 */
#include "api/companion_claim_store.h"

#include "api/companion_store.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

const QString kOpen = QStringLiteral("MATCHING");
const QString kHeld = QStringLiteral("CANDIDATE_HELD");

struct ClaimRow final {
    qint64 buyerId = 0;
    std::optional<qint64> providerId;
    Json record;
};

// A NULL provider_id stays an empty optional, which compares unequal to every user id; the
// ownership checks in claim and withdraw rely on that.
std::optional<ClaimRow> claimRow(Database &db, const QString &bookingId)
{
    const std::optional<SqlRow> row
        = db.row("SELECT buyer_id, provider_id, record FROM companion_bookings WHERE id = ?", bookingId);
    if (!row)
        return std::nullopt;
    ClaimRow found;
    found.buyerId = row->integer("buyer_id");
    if (!row->isNull("provider_id"))
        found.providerId = row->integer("provider_id");
    found.record = row->json("record");
    return found;
}

// Starts a new list when the record has none, since push_back needs an array; existing events
// stay, so the list keeps the order of the changes.
void appendEvent(Json &booking, const char *action, qint64 nowMs)
{
    if (!booking["events"].is_array())
        booking["events"] = Json::array();
    booking["events"].push_back(Json { { "action", action }, { "created_at", json::utf8(times::iso(nowMs)) } });
}

// The caller must have seen the current state. A claim made with version 3 leaves the booking at
// 4, so a second request still carrying 3 gets a conflict. A record without a version counts as 0.
void requireVersion(const Json &booking, qint64 expectedVersion)
{
    if (booking.value("version", 0) != expectedVersion)
        throw ApiError::conflict(40904, QStringLiteral("预约信息已更新，请刷新后重试"));
}

} // namespace

CompanionClaimStore::CompanionClaimStore(Database &db, const AccountStore &accounts)
    : m_db(db)
    , m_accounts(accounts)
{
}

// Needs the booking rows in place, because an id without a row is skipped. Only the expiry in the
// record is written; status, provider and version stay as they were.
void CompanionClaimStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    for (const Json &source : world.value("bookings", Json::array())) {
        if (!source.is_object() || !source.contains("hold_minutes"))
            continue;
        const QString id = json::string(source, "id").value_or(QString());
        std::optional<ClaimRow> row = claimRow(m_db, id);
        if (!row)
            continue;
        // 30 hold_minutes give nowMs + 1,800,000. The 60LL makes the product 64-bit.
        row->record["hold_expires_at"] = json::utf8(times::iso(nowMs + source.value("hold_minutes", 0) * 60LL * 1000));
        m_db.run("UPDATE companion_bookings SET record = ? WHERE id = ?", row->record, id);
    }
}

Json CompanionClaimStore::claim(qint64 userId, const QString &bookingId, qint64 expectedVersion, qint64 nowMs)
{
    std::optional<ClaimRow> row = claimRow(m_db, bookingId);
    // Open takes both an empty provider_id column and the status MATCHING in the record.
    const bool open = row && !row->providerId && json::text(row->record.value("status", std::string())) == kOpen;
    const bool ownHold = row && row->providerId == userId;
    // A booking held by someone else looks the same as a missing one. The buyer and the current
    // holder get past this point so that the checks below can give them a more exact reason.
    if (!row || (!open && !ownHold && row->buyerId != userId))
        throw ApiError::notFound(QStringLiteral("预约需求不存在或已被其他服务人员接取"));
    if (row->buyerId == userId)
        throw ApiError::conflict(40991, QStringLiteral("不能接取自己发布的预约需求"));
    // Only the user's own hold can get here: the 404 above took other holders and strangers, and
    // the buyer has just been refused.
    if (!open)
        throw ApiError::conflict(40992, QStringLiteral("你已接取该预约，请在预约进度中查看"));
    requireVersion(row->record, expectedVersion);
    const std::optional<qint64> start = times::parseIso(json::text(row->record.value("start_at", std::string())));
    // A start equal to now is already too late. A record whose start does not parse is not held
    // back by this check.
    if (start && *start <= nowMs)
        throw ApiError::conflict(40993, QStringLiteral("该预约的服务时间已过，不能接取"));
    const std::optional<Account> staff = m_accounts.byId(userId);
    if (!staff)
        throw ApiError::notFound(QStringLiteral("预约需求不存在或已被其他服务人员接取"));

    Json booking = std::move(row->record);
    booking["status"] = json::utf8(kHeld);
    booking["version"] = booking.value("version", 0) + 1;
    booking["provider_user_id"] = json::utf8(QString::number(userId));
    booking["provider_name"] = json::utf8(staff->nickname);
    booking["provider_profile"] = CompanionStore::providerProfile(*staff);
    booking["hold_expires_at"] = json::utf8(times::iso(nowMs + kHoldMs));
    booking["hold_expired"] = false;
    appendEvent(booking, "candidate_held", nowMs);
    m_db.run("UPDATE companion_bookings SET provider_id = ?, status_group = ?, record = ? WHERE id = ?", userId,
        CompanionStore::statusGroupOf(kHeld, false), booking, bookingId);
    // Set after the UPDATE because they depend on who is looking; the stored record must not carry
    // one viewer's role.
    booking["viewer_role"] = "provider";
    booking["allowed_actions"] = allowedActions(booking, QStringLiteral("provider"));
    return booking;
}

// Ownership is checked before status, so a user who does not hold the booking learns nothing about
// how far it has got.
Json CompanionClaimStore::withdraw(qint64 userId, const QString &bookingId, qint64 expectedVersion, qint64 nowMs)
{
    std::optional<ClaimRow> row = claimRow(m_db, bookingId);
    if (!row || row->providerId != userId)
        throw ApiError::notFound(QStringLiteral("订单不存在"));
    if (json::text(row->record.value("status", std::string())) != kHeld)
        throw ApiError::conflict(40994, QStringLiteral("用户已确认此次抢占，不能再放弃"));
    requireVersion(row->record, expectedVersion);

    Json booking = std::move(row->record);
    booking["status"] = json::utf8(kOpen);
    // The version goes up here too, never back: claimed at 3, held at 4, open again at 5. A
    // request prepared before the claim therefore stays out of date.
    booking["version"] = booking.value("version", 0) + 1;
    booking["provider_user_id"] = nullptr;
    booking["provider_name"] = "";
    booking["provider_profile"] = nullptr;
    booking["hold_expires_at"] = nullptr;
    appendEvent(booking, "claim_withdrawn", nowMs);
    m_db.run("UPDATE companion_bookings SET provider_id = NULL, status_group = ?, record = ? WHERE id = ?",
        CompanionStore::statusGroupOf(kOpen, false), booking, bookingId);
    booking["viewer_role"] = "open";
    booking["allowed_actions"] = allowedActions(booking, QStringLiteral("open"));
    return booking;
}

// Role and status must both match for a fixed answer. A provider looking at a booking past
// CANDIDATE_HELD, for example, gets the record's own list, or an empty one if it has none.
Json CompanionClaimStore::allowedActions(const Json &booking, const QString &viewerRole)
{
    const QString status = json::text(booking.value("status", std::string()));
    if (viewerRole == QLatin1String("provider") && status == kHeld)
        return Json::array({ "withdraw_claim" });
    if (viewerRole == QLatin1String("open") && status == kOpen)
        return Json::array({ "claim" });
    return booking.value("allowed_actions", Json::array());
}
