/*
 * Keeps mall items, coupons and appeals as JSON records in CompanionRows and moves points through
 * CompanionWallet. A coupon row carries its mall item's id as tag, which lets redeem count a
 * user's coupons per item and cancelRedemption find the item to restock. An appeal row is tagged
 * with the type and id of the record it disputes, which lets appeal spot a pending duplicate. The
 * writing methods finish their checks before the first change, so a refusal leaves rows and points
 * as they were. Records carry a version that rises with each redemption or cancellation, and
 * callers must send the one they last saw.
 */
#include "api/companion/companion_benefit_store.h"

#include "api/companion/companion_rows.h"
#include "api/companion/companion_wallet.h"
#include "core/times.h"
#include "http/api_error.h"

namespace {

// Mall items keep the order of the world's list: the first has the highest sort key.
constexpr qint64 kMallListTop = 1'000'000;
// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic
// plane, such as many emoji, counts as two.
constexpr int kAppealReasonLimit = 1000;

// A missing key counts as 0 days and gives nowMs itself; a negative number gives a time in the
// past.
qint64 daysFrom(const Json &source, const char *key, qint64 nowMs)
{
    return nowMs + source.value(key, 0) * CompanionWallet::kDayMs;
}

// A coupon of a mall item, valid to the end of the Beijing day `valid_days` after today.
Json couponOf(const CompanionRows::Row &item, qint64 nowMs)
{
    const Json &source = item.record;
    Json coupon = Json::object();
    coupon["version"] = 1;
    coupon["title"] = source.value("title", std::string());
    coupon["status"] = "available";
    coupon["rules"] = source.value("rules", std::string());
    for (const char *key : {"discount_minor", "min_order_minor", "points_cost"})
        coupon[key] = source.value(key, 0);
    // The sum goes to the start of the day after the last valid one and steps back one second.
    // With valid_days 7 that is today's start plus 8 days minus 1000 ms, or 23:59:59 on the
    // seventh day from today; with 0 the coupon ends tonight at 23:59:59.
    const qint64 validDays = source.value("valid_days", 0);
    coupon["expires_at"] = json::utf8(
        times::iso(CompanionWallet::beijingDayStart(nowMs) + (validDays + 1) * CompanionWallet::kDayMs - 1000));
    coupon["created_at"] = json::utf8(times::iso(nowMs));
    coupon["source"] = "redemption";
    coupon["mall_item_id"] = json::utf8(item.id);
    return coupon;
}

// Guards against acting on an outdated view: if a client read version 3 and another write made it
// 4, the request is refused as stale. A record without a version counts as 0.
void requireVersion(const Json &record, qint64 expected, const QString &message)
{
    if (record.value("version", 0) != expected)
        throw ApiError::stale(message);
}

} // namespace

CompanionBenefitStore::CompanionBenefitStore(CompanionRows &rows, CompanionWallet &wallet)
    : m_rows(rows)
    , m_wallet(wallet)
{
}

// Loads sample rows, filling absent fields with empty text or 0 so that later reads find each key.
// A world that is not an object adds nothing.
void CompanionBenefitStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    qint64 position = 0;
    for (const Json &source : world.value("mall_items", Json::array())) {
        Json item = Json::object();
        item["version"] = 1;
        item["status"] = "available";
        for (const char *key : {"title", "rules"})
            item[key] = source.value(key, std::string());
        for (const char *key : {"points_cost", "stock", "discount_minor", "min_order_minor", "valid_days", "per_user_limit"})
            item[key] = source.value(key, 0);
        // Items belong to user 0 because they are shared by all users. The sort key falls by one
        // per item: the first gets 1000000, the second 999999.
        m_rows.insert({companionKind::mallItem, 0, {}, {}}, QStringLiteral("cm-"), kMallListTop - position++, std::move(item),
            json::string(source, "id").value_or(QString()));
    }
    for (const Json &source : world.value("coupons", Json::array())) {
        Json coupon = Json::object();
        coupon["version"] = 1;
        for (const char *key : {"title", "status", "rules", "source"})
            coupon[key] = source.value(key, std::string());
        for (const char *key : {"discount_minor", "min_order_minor", "points_cost"})
            coupon[key] = source.value(key, 0);
        // Without expires_in_days the expiry is null, which cancelRedemption treats as a coupon
        // that does not expire.
        coupon["expires_at"] = source.contains("expires_in_days")
            ? Json(json::utf8(times::iso(daysFrom(source, "expires_in_days", nowMs)))) : Json(nullptr);
        const qint64 created = nowMs - source.value("days_ago", 0) * CompanionWallet::kDayMs;
        coupon["created_at"] = json::utf8(times::iso(created));
        const QString itemId = json::string(source, "mall_item_id").value_or(QString());
        coupon["mall_item_id"] = json::utf8(itemId);
        m_rows.insert({companionKind::coupon, json::integer(source, "user_id").value_or(0), itemId, {}}, QStringLiteral("cc-"),
            created, std::move(coupon), json::string(source, "id").value_or(QString()));
    }
    for (const Json &source : world.value("appeals", Json::array())) {
        Json appeal = Json::object();
        appeal["version"] = 1;
        for (const char *key : {"status", "reason", "resolution", "resource_type", "resource_id"})
            appeal[key] = source.value(key, std::string());
        const qint64 created = nowMs - source.value("days_ago", 0) * CompanionWallet::kDayMs;
        appeal["created_at"] = json::utf8(times::iso(created));
        // The tag has the same "type:id" form that appeal builds, so a seeded appeal that is still
        // pending also blocks a second one for its record.
        m_rows.insert({companionKind::appeal, json::integer(source, "user_id").value_or(0),
                          json::string(source, "resource_type").value_or(QString()) + QLatin1Char(':')
                              + json::string(source, "resource_id").value_or(QString()),
                          {}},
            QStringLiteral("ca-"), created, std::move(appeal), json::string(source, "id").value_or(QString()));
    }
}

Json CompanionBenefitStore::mallItems(const QString &cursor, int limit) const
{
    return m_rows.page({companionKind::mallItem, 0, {}, {}}, cursor, limit);
}

Json CompanionBenefitStore::coupons(qint64 userId, const QString &cursor, int limit) const
{
    return m_rows.page({companionKind::coupon, userId, {}, {}}, cursor, limit);
}

Json CompanionBenefitStore::appeals(qint64 userId, const QString &cursor, int limit) const
{
    return m_rows.page({companionKind::appeal, userId, {}, {}}, cursor, limit);
}

// Checks availability, version, stock, the user's limit and the balance in that order, and only
// then writes: the item loses one from stock, the coupon is added and the points are taken. The
// reply is the coupon as read back from its row.
Json CompanionBenefitStore::redeem(qint64 userId, const QString &itemId, qint64 expectedVersion, qint64 nowMs)
{
    std::optional<CompanionRows::Row> item = m_rows.find(companionKind::mallItem, itemId);
    if (!item || item->status != QLatin1String("available"))
        throw ApiError::notFound(QStringLiteral("兑换商品不存在或已下架"));
    requireVersion(item->record, expectedVersion, QStringLiteral("商品信息已更新，请刷新后重试"));
    Json &record = item->record;
    if (record.value("stock", 0) < 1)
        throw ApiError::conflict(40971, QStringLiteral("该服务券已兑完"));
    const qint64 limit = record.value("per_user_limit", 0);
    // Cancelled coupons do not use up the limit. With three coupons of this item, one of them
    // cancelled, taken is 2, so a limit of 2 refuses and a limit of 3 allows one more. A limit of
    // 0 means no limit.
    const qint64 taken = m_rows.count({companionKind::coupon, userId, item->id, {}})
        - m_rows.count({companionKind::coupon, userId, item->id, QStringLiteral("cancelled")});
    if (limit > 0 && taken >= limit)
        throw ApiError::conflict(40972, QStringLiteral("已达到每人兑换上限"));
    const qint64 cost = record.value("points_cost", 0);
    if (m_wallet.account(userId, nowMs).value("available_points", 0) < cost)
        throw ApiError::conflict(40973, QStringLiteral("可用积分不足，暂时无法兑换"));

    record["stock"] = record.value("stock", 0) - 1;
    // The new version makes requests based on the old stock figure fail as stale.
    record["version"] = record.value("version", 0) + 1;
    m_rows.save(*item);
    const Json coupon = couponOf(*item, nowMs);
    const QString couponId = m_rows.insert({companionKind::coupon, userId, item->id, {}}, QStringLiteral("cc-"), nowMs, coupon);
    // The coupon has stored the same points_cost, so a later cancellation returns what was paid
    // here even if the item's price has changed by then.
    m_wallet.apply(userId, {-cost, 0, 0, QStringLiteral("兑换服务券：") + json::text(record.value("title", std::string()))}, nowMs);
    return CompanionRows::present(*m_rows.find(companionKind::coupon, couponId));
}

// Undoes a redemption for the coupon's owner; a coupon of another user is reported as not found.
// Only an available coupon whose source is "redemption" qualifies, so a coupon that came from
// elsewhere cannot be turned into points.
Json CompanionBenefitStore::cancelRedemption(qint64 userId, const QString &couponId, qint64 expectedVersion, qint64 nowMs)
{
    std::optional<CompanionRows::Row> coupon = m_rows.owned(companionKind::coupon, couponId, userId);
    if (!coupon)
        throw ApiError::notFound(QStringLiteral("服务券不存在"));
    Json &record = coupon->record;
    requireVersion(record, expectedVersion, QStringLiteral("服务券状态已更新，请刷新后重试"));
    if (coupon->status != QLatin1String("available") || record.value("source", std::string()) != "redemption")
        throw ApiError::conflict(40974, QStringLiteral("仅未使用且符合规则的服务券可撤销"));
    // A null or unreadable expiry does not block the cancellation. A coupon whose expiry equals
    // nowMs already counts as expired.
    const std::optional<qint64> expires = times::parseIso(json::string(record, "expires_at").value_or(QString()));
    if (expires && *expires <= nowMs)
        throw ApiError::conflict(40975, QStringLiteral("服务券已过期，不能撤销兑换"));

    record["status"] = "cancelled";
    record["version"] = record.value("version", 0) + 1;
    m_rows.save(*coupon);
    // The tag is the mall item's id. If the item no longer exists, only the restocking is skipped
    // and the points are still returned.
    if (std::optional<CompanionRows::Row> item = m_rows.find(companionKind::mallItem, coupon->tag)) {
        item->record["stock"] = item->record.value("stock", 0) + 1;
        item->record["version"] = item->record.value("version", 0) + 1;
        m_rows.save(*item);
    }
    m_wallet.apply(userId,
        {record.value("points_cost", 0), 0, 0, QStringLiteral("撤销兑换退回：") + json::text(record.value("title", std::string()))},
        nowMs);
    return CompanionRows::present(*coupon);
}

// Files an appeal with status pending_review. The type picks the kind of row to look up, and that
// row must belong to the user, so an appeal cannot point at somebody else's record.
Json CompanionBenefitStore::appeal(
    qint64 userId, const QString &resourceType, const QString &resourceId, const QString &reason, qint64 nowMs)
{
    const char *kind = resourceType == QLatin1String("invitation") ? companionKind::invitation
        : resourceType == QLatin1String("withdrawal")              ? companionKind::withdrawal
                                                                   : nullptr;
    if (!kind)
        throw ApiError::badRequest(QStringLiteral("申诉类型无效"));
    if (reason.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写说明"));
    if (reason.size() > kAppealReasonLimit)
        throw ApiError::badRequest(QStringLiteral("说明不能超过1000个字"));
    if (!m_rows.owned(kind, resourceId, userId))
        throw ApiError::notFound(QStringLiteral("记录不存在"));
    // The tag ties the appeal to one record, for example "withdrawal:w1". Only appeals still in
    // pending_review are counted, so a record whose earlier appeal was settled can be appealed
    // again.
    const QString tag = resourceType + QLatin1Char(':') + resourceId;
    if (m_rows.count({companionKind::appeal, userId, tag, QStringLiteral("pending_review")}) > 0)
        throw ApiError::conflict(40976, QStringLiteral("该记录已有处理中的申诉"));

    Json appeal = Json::object();
    appeal["version"] = 1;
    appeal["status"] = "pending_review";
    appeal["reason"] = json::utf8(reason);
    appeal["resolution"] = "";
    appeal["resource_type"] = json::utf8(resourceType);
    appeal["resource_id"] = json::utf8(resourceId);
    appeal["created_at"] = json::utf8(times::iso(nowMs));
    const QString id = m_rows.insert({companionKind::appeal, userId, tag, {}}, QStringLiteral("ca-"), nowMs, std::move(appeal));
    return CompanionRows::present(*m_rows.find(companionKind::appeal, id));
}
