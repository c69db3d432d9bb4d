/*
 * Keeps campaigns, codes, bindings and invitation records as rows of one table, told apart by kind
 * and joined by tag: a code row is tagged with its campaign, a binding row with its installation.
 * code finds or makes a user's code; bind follows a code to its campaign and inviter, then writes
 * a binding for the new user and an invitation for the inviter. Both read before they insert, so
 * the caller must run each in one transaction.
 */
#include "api/companion/companion_invitation_store.h"

#include "api/companion/companion_rows.h"
#include "api/companion/companion_wallet.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"

#include <QRandomGenerator>

namespace {

// Campaigns keep the order of the world's list: the first has the highest sort key.
constexpr qint64 kCampaignListTop = 1'000'000;
// Letters and digits that cannot be taken for one another.
constexpr char kCodeAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// The alphabet has 32 characters, so 8 places give 32^8, about 1.1 trillion codes; a repeat is
// rare, but code still looks for one.
constexpr int kCodeLength = 8;

// Open means active and not yet ended. A missing or unreadable end date means no end, and a
// campaign whose end equals nowMs is already closed.
bool campaignOpen(const CompanionRows::Row &campaign, qint64 nowMs)
{
    const std::optional<qint64> ends = times::parseIso(json::string(campaign.record, "expires_at").value_or(QString()));
    return campaign.status == QLatin1String("active") && (!ends || *ends > nowMs);
}

// "林**": the first character of a nickname, for the inviter's record of a new user.
QString maskedName(const QString &nickname)
{
    return nickname.isEmpty() ? QStringLiteral("用户**") : nickname.left(1) + QStringLiteral("**");
}

} // namespace

CompanionInvitationStore::CompanionInvitationStore(CompanionRows &rows, const AccountStore &accounts)
    : m_rows(rows)
    , m_accounts(accounts)
{
}

void CompanionInvitationStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    qint64 position = 0;
    for (const Json &source : world.value("campaigns", Json::array())) {
        Json campaign = Json::object();
        campaign["version"] = 1;
        campaign["status"] = "active";
        for (const char *key : {"title", "rules"})
            campaign[key] = source.value(key, std::string());
        campaign["reward_minor"] = source.value("reward_minor", 0);
        campaign["expires_at"] = json::utf8(times::iso(nowMs + source.value("ends_in_days", 30) * CompanionWallet::kDayMs));
        // User id 0 marks a campaign as nobody's own, and campaigns asks for the same 0. The sort
        // key falls by one each time: the first two campaigns get 1000000 and 999999.
        m_rows.insert({companionKind::campaign, 0, {}, {}}, QStringLiteral("ic-"), kCampaignListTop - position++, std::move(campaign),
            json::string(source, "id").value_or(QString()));
    }
    for (const Json &source : world.value("invitation_codes", Json::array())) {
        // A code that names an unknown campaign is skipped, so the campaigns must be inserted
        // before this loop.
        const QString campaignId = json::string(source, "campaign_id").value_or(QString());
        const std::optional<CompanionRows::Row> campaign = m_rows.find(companionKind::campaign, campaignId);
        if (!campaign)
            continue;
        Json code = Json::object();
        code["code"] = source.value("code", std::string());
        code["campaign_id"] = json::utf8(campaignId);
        // The code text is the row's id, which lets bind find the inviter and the campaign from
        // the code alone.
        m_rows.insert({companionKind::inviteCode, json::integer(source, "user_id").value_or(0), campaignId, {}}, {}, nowMs,
            std::move(code), json::string(source, "code").value_or(QString()));
    }
    for (const Json &source : world.value("invitations", Json::array())) {
        Json invitation = Json::object();
        invitation["version"] = 1;
        for (const char *key : {"status", "reason", "campaign_id"})
            invitation[key] = source.value(key, std::string());
        invitation["reward_minor"] = source.value("reward_minor", 0);
        // The creation time is also the sort key, so a record with days_ago 3 is listed as three
        // days old.
        const qint64 created = nowMs - source.value("days_ago", 0) * CompanionWallet::kDayMs;
        invitation["created_at"] = json::utf8(times::iso(created));
        m_rows.insert({companionKind::invitation, json::integer(source, "user_id").value_or(0), {}, {}}, QStringLiteral("iv-"),
            created, std::move(invitation), json::string(source, "id").value_or(QString()));
    }
}

Json CompanionInvitationStore::campaigns(const QString &cursor, int limit) const
{
    // The list filters on the status alone; the end date is tested in code and bind.
    return m_rows.page({companionKind::campaign, 0, {}, QStringLiteral("active")}, cursor, limit);
}

Json CompanionInvitationStore::invitations(qint64 userId, const QString &cursor, int limit) const
{
    return m_rows.page({companionKind::invitation, userId, {}, {}}, cursor, limit);
}

Json CompanionInvitationStore::code(qint64 userId, const QString &campaignId, qint64 nowMs)
{
    const std::optional<CompanionRows::Row> campaign = m_rows.find(companionKind::campaign, campaignId);
    if (!campaign || !campaignOpen(*campaign, nowMs))
        throw ApiError::notFound(QStringLiteral("邀请活动不存在或已结束"));
    // The tag limits the search to this campaign, as a user has a separate code for each one.
    std::vector<CompanionRows::Row> mine = m_rows.all({companionKind::inviteCode, userId, campaignId, {}});
    QString code = mine.empty() ? QString() : mine.front().id;
    if (code.isEmpty()) {
        // The lookup is by code alone, across users and campaigns, so a drawn code that is already
        // taken is thrown away and another drawn.
        do {
            code.clear();
            // sizeof counts the closing zero of the text, 33 in all; less one, bounded(32) gives
            // the indexes 0 to 31.
            for (int i = 0; i < kCodeLength; ++i)
                code.append(QLatin1Char(kCodeAlphabet[QRandomGenerator::global()->bounded(int(sizeof kCodeAlphabet) - 1)]));
        } while (m_rows.find(companionKind::inviteCode, code));
        Json record = Json::object();
        record["code"] = json::utf8(code);
        record["campaign_id"] = json::utf8(campaignId);
        m_rows.insert({companionKind::inviteCode, userId, campaignId, {}}, {}, nowMs, std::move(record), code);
    }
    Json answer = Json::object();
    answer["code"] = json::utf8(code);
    answer["rules"] = campaign->record.value("rules", std::string());
    answer["expires_at"] = campaign->record.value("expires_at", Json(nullptr));
    answer["campaign_id"] = json::utf8(campaignId);
    return answer;
}

Json CompanionInvitationStore::bind(
    qint64 userId, const QString &code, const QString &installationId, const QString &firstOpenAt, qint64 nowMs)
{
    if (code.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写邀请码"));
    if (installationId.isEmpty() || !times::parseIso(firstOpenAt))
        throw ApiError::badRequest(QStringLiteral("安装信息无效，请重新打开 App 后再试"));
    // Drawn codes are upper case, so a code typed as abcd2345 is looked up as ABCD2345.
    const std::optional<CompanionRows::Row> found = m_rows.find(companionKind::inviteCode, code.toUpper());
    const std::optional<CompanionRows::Row> campaign
        = found ? m_rows.find(companionKind::campaign, found->tag) : std::optional<CompanionRows::Row>();
    if (!found || !campaign || !campaignOpen(*campaign, nowMs))
        throw ApiError::notFound(QStringLiteral("邀请码无效或已过期"));
    if (found->userId == userId)
        throw ApiError::conflict(40961, QStringLiteral("不能填写自己的邀请码"));
    // The count is not limited to this campaign: one earlier binding refuses a second under
    // another campaign too.
    if (m_rows.count({companionKind::inviteBinding, userId, {}, {}}) > 0)
        throw ApiError::conflict(40962, QStringLiteral("你已填写过邀请来源"));
    // The installation id is the binding's tag, so this finds a binding of the same device made by
    // another user.
    if (m_rows.tagTaken(companionKind::inviteBinding, installationId))
        throw ApiError::conflict(40963, QStringLiteral("该设备已填写过邀请来源"));

    Json binding = Json::object();
    binding["status"] = "pending_review";
    binding["code"] = json::utf8(found->id);
    binding["inviter_id"] = found->userId;
    binding["installation_id"] = json::utf8(installationId);
    binding["first_open_at"] = json::utf8(firstOpenAt);
    m_rows.insert({companionKind::inviteBinding, userId, installationId, {}}, QStringLiteral("ib-"), nowMs, std::move(binding));

    const std::optional<Account> invitee = m_accounts.byId(userId);
    Json invitation = Json::object();
    invitation["version"] = 1;
    invitation["status"] = "pending_review";
    invitation["reason"] = json::utf8(QStringLiteral("新用户 %1 已填写邀请码，等待平台核验").arg(maskedName(invitee ? invitee->nickname : QString())));
    invitation["campaign_id"] = json::utf8(campaign->id);
    // The reward is copied from the campaign as it is now, so a later change to the campaign
    // leaves this record alone.
    invitation["reward_minor"] = campaign->record.value("reward_minor", 0);
    invitation["created_at"] = json::utf8(times::iso(nowMs));
    // This row belongs to the inviter, not to the caller, and so appears in the inviter's own
    // list.
    m_rows.insert({companionKind::invitation, found->userId, {}, {}}, QStringLiteral("iv-"), nowMs, std::move(invitation));

    Json answer = Json::object();
    answer["status"] = "pending_review";
    return answer;
}
