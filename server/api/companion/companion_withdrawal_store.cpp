/*
 * Manages payout accounts and the withdrawals made to them, both kept as rows of CompanionRows. A
 * payout account starts as pending and must be verified before withdraw() or makeDefault() accepts
 * it. withdraw() checks the request against the account that CompanionWallet answers, stores the
 * withdrawal, then has the wallet move the amount from available to frozen cash. A withdrawal row
 * carries its recipient's id as its tag, which is how removeRecipient() finds the ones still in
 * progress. Refusals are thrown as ApiError before anything is written.
 */
#include "api/companion/companion_withdrawal_store.h"

#include "api/companion/companion_rows.h"
#include "api/companion/companion_wallet.h"
#include "core/times.h"
#include "http/api_error.h"

#include <QRegularExpression>

namespace {

// "支付宝（138****0001）", "银行卡（尾号 6688）", "微信（林*雨）": what a payout account is shown as.
QString recipientLabel(const CompanionWithdrawalStore::NewRecipient &recipient)
{
    const QString &account = recipient.account;
    if (recipient.channel == QLatin1String("bank"))
        return QStringLiteral("银行卡（尾号 %1）").arg(account.right(4));
    if (recipient.channel == QLatin1String("wechat")) {
        const QString &name = recipient.holderName;
        QString masked = name.left(1) + QLatin1Char('*');
        // A name of two characters keeps just the first, as showing the last as well would give it
        // all away: 林雨 becomes 林*, 林小雨 becomes 林*雨.
        if (name.size() > 2)
            masked += name.right(1);
        return QStringLiteral("微信（%1）").arg(masked);
    }
    // addRecipient() lets through at least 11 digits, so at least four are hidden. The stars are
    // four whatever the length; a text under seven characters shows nothing but them.
    const QString masked = account.size() >= 7 ? QString(account.left(3) + QStringLiteral("****") + account.right(4)) : QStringLiteral("****");
    return QStringLiteral("支付宝（%1）").arg(masked);
}

// The statuses in which a withdrawal still needs its payout account, so the account can't be
// removed.
bool inFlight(const QString &status)
{
    return status == QLatin1String("requested") || status == QLatin1String("processing");
}

} // namespace

CompanionWithdrawalStore::CompanionWithdrawalStore(CompanionRows &rows, CompanionWallet &wallet)
    : m_rows(rows)
    , m_wallet(wallet)
{
}

// Recipients go in before withdrawals, because each withdrawal looks up its recipient to copy the
// label. The wallet is not touched: the seeded accounts must already state balances that fit these
// withdrawals.
void CompanionWithdrawalStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    for (const Json &source : world.value("recipients", Json::array())) {
        Json recipient = Json::object();
        recipient["version"] = 1;
        for (const char *key : {"status", "recipient_label", "channel"})
            recipient[key] = source.value(key, std::string());
        recipient["masked_label"] = recipient["recipient_label"];
        recipient["is_default"] = source.value("is_default", false);
        const qint64 created = nowMs - source.value("days_ago", 0) * CompanionWallet::kDayMs;
        recipient["created_at"] = json::utf8(times::iso(created));
        // The sample's own id is passed along, since the sample withdrawals refer to recipients by
        // it.
        m_rows.insert({companionKind::recipient, json::integer(source, "user_id").value_or(0), {}, {}}, QStringLiteral("rc-"),
            created, std::move(recipient), json::string(source, "id").value_or(QString()));
    }
    for (const Json &source : world.value("withdrawals", Json::array())) {
        const QString recipientId = json::string(source, "recipient_id").value_or(QString());
        const std::optional<CompanionRows::Row> recipient = m_rows.find(companionKind::recipient, recipientId);
        Json withdrawal = Json::object();
        withdrawal["version"] = 1;
        for (const char *key : {"status", "reason"})
            withdrawal[key] = source.value(key, std::string());
        withdrawal["amount_minor"] = source.value("amount_minor", 0);
        withdrawal["recipient_id"] = json::utf8(recipientId);
        // An unknown recipient leaves the label empty, but the withdrawal is still stored with the
        // id it names.
        withdrawal["recipient_label"] = recipient ? recipient->record.value("recipient_label", std::string()) : std::string();
        const qint64 created = nowMs - source.value("days_ago", 0) * CompanionWallet::kDayMs;
        withdrawal["created_at"] = json::utf8(times::iso(created));
        m_rows.insert({companionKind::withdrawal, json::integer(source, "user_id").value_or(0), recipientId, {}},
            QStringLiteral("wd-"), created, std::move(withdrawal), json::string(source, "id").value_or(QString()));
    }
}

Json CompanionWithdrawalStore::withdrawals(qint64 userId, const QString &cursor, int limit) const
{
    return m_rows.page({companionKind::withdrawal, userId, {}, {}}, cursor, limit);
}

Json CompanionWithdrawalStore::recipients(qint64 userId, const QString &cursor, int limit) const
{
    return m_rows.page({companionKind::recipient, userId, {}, {}}, cursor, limit);
}

Json CompanionWithdrawalStore::withdraw(
    qint64 userId, qint64 amountMinor, const QString &recipientId, qint64 expectedVersion, qint64 nowMs)
{
    const Json account = m_wallet.account(userId, nowMs);
    // Checked first, so a user acting on an outdated balance is told to refresh before the other
    // rules are applied to figures they have not seen.
    if (account.value("version", 0) != expectedVersion)
        throw ApiError::stale(QStringLiteral("余额已变动，请刷新后重试"));
    if (!account.value("cash_channel_enabled", false))
        throw ApiError(403, 40331, QStringLiteral("提现渠道尚未开放，已有余额和明细可查询。"));
    if (account.value("withdrawal_restricted", false))
        throw ApiError(403, 40332, QStringLiteral("提现资格受限，请联系平台处理。"));
    if (account.value("cash_debt_minor", 0) != 0)
        throw ApiError::conflict(40981, QStringLiteral("存在待抵扣款项，暂不可申请提现。"));
    if (account.value("withdrawal_used_today", false))
        throw ApiError::conflict(40982, QStringLiteral("今日已申请提现，请明日再试。"));
    // Looked up by owner as well as id, so another user's payout account is refused with the same
    // answer as an unverified one.
    const std::optional<CompanionRows::Row> recipient = m_rows.owned(companionKind::recipient, recipientId, userId);
    if (!recipient || recipient->status != QLatin1String("verified"))
        throw ApiError::unprocessable(42281, QStringLiteral("请选择已核验收款账户"));
    // Zero and negative multiples of the step leave no remainder, so the lower bound is what stops
    // them. All amounts are in fen, like the balance they are compared with.
    if (amountMinor < kStepMinor || amountMinor % kStepMinor != 0 || amountMinor > kMaxMinor
        || amountMinor > account.value("available_cash_minor", 0))
        throw ApiError::unprocessable(42282, QStringLiteral("请输入不超过可提现余额的100元整数倍"));

    // The label is copied into the withdrawal, so the list can still show where the money went
    // after the payout account is removed.
    const QString label = json::text(recipient->record.value("recipient_label", std::string()));
    Json withdrawal = Json::object();
    withdrawal["version"] = 1;
    withdrawal["status"] = "requested";
    withdrawal["reason"] = "";
    withdrawal["amount_minor"] = amountMinor;
    withdrawal["recipient_id"] = json::utf8(recipient->id);
    withdrawal["recipient_label"] = json::utf8(label);
    withdrawal["created_at"] = json::utf8(times::iso(nowMs));
    const QString id = m_rows.insert({companionKind::withdrawal, userId, recipient->id, {}}, QStringLiteral("wd-"), nowMs,
        std::move(withdrawal));
    // Withdrawing 20000 fen from 50000 leaves 30000 available and adds 20000 to the frozen cash,
    // with a ledger entry of -20000. The account's version moves too, so sending the same request
    // again with the old expected_version is stale.
    m_wallet.apply(userId, {0, -amountMinor, amountMinor, QStringLiteral("提现到 ") + label}, nowMs);
    // Read back by the new id, so the answer has the form the row store presents. The dereference
    // relies on the insert above.
    return CompanionRows::present(*m_rows.find(companionKind::withdrawal, id));
}

Json CompanionWithdrawalStore::addRecipient(qint64 userId, const NewRecipient &recipient, qint64 nowMs)
{
    // Alipay and bank accounts share this pattern; WeChat has its own. Anchoring makes the whole
    // text match, so 11 digits followed by a space are refused.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{11,19}")));
    static const QRegularExpression wechatId(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{6,20}")));
    const bool known = recipient.channel == QLatin1String("alipay") || recipient.channel == QLatin1String("wechat")
        || recipient.channel == QLatin1String("bank");
    if (!known)
        throw ApiError::badRequest(QStringLiteral("收款渠道无效"));
    if (recipient.account.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请填写收款账号"));
    const bool wellFormed = recipient.channel == QLatin1String("wechat") ? wechatId.match(recipient.account).hasMatch()
                                                                         : digits.match(recipient.account).hasMatch();
    if (!wellFormed)
        throw ApiError::badRequest(QStringLiteral("收款账号格式不正确"));
    // The size counts UTF-16 units, so a rare character outside the basic plane counts as two of
    // the 30.
    if (recipient.holderName.isEmpty() || recipient.holderName.size() > 30)
        throw ApiError::badRequest(QStringLiteral("请填写与实名认证一致的收款人姓名"));
    // One read serves both the limit and the duplicate check. At the limit, a duplicate is
    // answered with the limit's error.
    const std::vector<CompanionRows::Row> mine = m_rows.all({companionKind::recipient, userId, {}, {}});
    if (qsizetype(mine.size()) >= kMaxRecipients)
        throw ApiError::conflict(40983, QStringLiteral("收款账户数量已达上限"));
    // The channel is part of the key, so the same number may be added once for Alipay and once for
    // a bank. The key holds the full account and is kept as the row's tag, while the record gets
    // the masked label alone.
    const QString key = recipient.channel + QLatin1Char(':') + recipient.account;
    for (const CompanionRows::Row &row : mine) {
        if (row.tag == key)
            throw ApiError::conflict(40984, QStringLiteral("该收款账户已添加"));
    }

    const QString label = recipientLabel(recipient);
    Json record = Json::object();
    record["version"] = 1;
    // Pending keeps the new account out of withdraw() and makeDefault() until its status becomes
    // verified.
    record["status"] = "pending";
    record["recipient_label"] = json::utf8(label);
    record["masked_label"] = json::utf8(label);
    record["channel"] = json::utf8(recipient.channel);
    record["is_default"] = false;
    record["created_at"] = json::utf8(times::iso(nowMs));
    const QString id = m_rows.insert({companionKind::recipient, userId, key, {}}, QStringLiteral("rc-"), nowMs, std::move(record));
    return CompanionRows::present(*m_rows.find(companionKind::recipient, id));
}

void CompanionWithdrawalStore::removeRecipient(qint64 userId, const QString &recipientId)
{
    const std::optional<CompanionRows::Row> recipient = m_rows.owned(companionKind::recipient, recipientId, userId);
    if (!recipient)
        throw ApiError::notFound(QStringLiteral("收款账户不存在"));
    // The tag narrows this to withdrawals to this recipient. Those no longer in progress don't
    // block the removal, as they carry their own copy of the label.
    for (const CompanionRows::Row &withdrawal : m_rows.all({companionKind::withdrawal, userId, recipient->id, {}})) {
        if (inFlight(withdrawal.status))
            throw ApiError::conflict(40985, QStringLiteral("该账户有处理中的提现，暂不可删除"));
    }
    m_rows.remove(companionKind::recipient, recipient->id);
}

Json CompanionWithdrawalStore::makeDefault(qint64 userId, const QString &recipientId)
{
    const std::optional<CompanionRows::Row> chosen = m_rows.owned(companionKind::recipient, recipientId, userId);
    if (!chosen)
        throw ApiError::notFound(QStringLiteral("收款账户不存在"));
    if (chosen->status != QLatin1String("verified"))
        throw ApiError::conflict(40986, QStringLiteral("仅已核验的收款账户可设为默认"));
    // Each row is taken by value because it is changed before it is saved.
    for (CompanionRows::Row row : m_rows.all({companionKind::recipient, userId, {}, {}})) {
        const bool isDefault = row.id == chosen->id;
        // Rows already marked correctly are skipped, so their versions stay. Moving the default
        // from A to B saves A and B and leaves C alone; choosing B again saves nothing.
        if (row.record.value("is_default", false) == isDefault)
            continue;
        row.record["is_default"] = isDefault;
        row.record["version"] = row.record.value("version", 0) + 1;
        m_rows.save(row);
    }
    // `chosen` was read before the loop and still has the old mark and version, so the row is
    // fetched again for the answer.
    return CompanionRows::present(*m_rows.find(companionKind::recipient, chosen->id));
}
