/*
 * Checks the texts shown for money, orders, products and channels. The money and name tests call
 * the label functions on plain values, while the order test builds an order as JSON, decodes it
 * and labels the result, so decoding must accept each row first. Order labels follow a precedence:
 * a refund state wins, then the kind of order is looked at, then its progress. Unknown product
 * codes and channel values get a general text instead of a failure.
 */
#include "api/membership/membership_order_labels.h"

#include "api/membership/membership_purchase_order.h"

#include <gtest/gtest.h>

namespace {

// Builds order JSON in which only the fields a label may depend on vary; the product, channel and
// times stay fixed.
Json labelledOrder(const char *kind, const char *verification, const char *delivery, const char *refund,
    const char *stage = "delivering", bool canContinue = false)
{
    Json order { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", kind }, { "verification", verification }, { "delivery", delivery }, { "refund", refund },
        { "created_at", "2026-05-01T00:00:00Z" }, { "server_time", "2026-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", stage }, { "can_continue", canContinue } };
    // Only a verified order carries an amount here: 0 for a free trial and 1800, which is CNY
    // 18.00, for a paid purchase.
    if (std::string(verification) == "verified")
        order["amount"] = Json { { "minor_units", std::string(kind) == "free_trial" ? 0 : 1800 }, { "currency", "CNY" } };
    return order;
}

TEST(MembershipOrderLabelsTest, MoneyIsCodeBlankWholeUnitsPointTwoDigits)
{
    // Minor units split into whole units and a two-digit rest: 1999 gives 19 and 99, while 5 gives
    // 0 and 05, so the rest must be padded. 100000 gets no thousands separator, and the largest
    // row keeps its last digits 91.
    const struct {
        qint64 minorUnits;
        const char *currency;
        const char *label;
    } cases[] = {
        { 1800, "CNY", "CNY 18.00" },
        { 5, "CNY", "CNY 0.05" },
        { 0, "CNY", "CNY 0.00" },
        { 100000, "CNY", "CNY 1000.00" },
        { 1999, "USD", "USD 19.99" },
        { 9007199254740991, "CNY", "CNY 90071992547409.91" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(membershipMoneyLabel(MembershipMoney::make(row.minorUnits, QString::fromLatin1(row.currency))),
            QString::fromLatin1(row.label));
    }
    // A missing amount has its own text, distinct from an amount of 0, which reads CNY 0.00.
    EXPECT_EQ(membershipMoneyLabel(std::nullopt), QStringLiteral("金额信息待同步"));
}

TEST(MembershipOrderLabelsTest, OrderLabelTakesTheFirstRuleThatApplies)
{
    // A verified trial that is pending still waits to take effect, while a quarantined one gets
    // the text for an unclear result. An unverified purchase in ready_to_launch awaits payment
    // only if can_continue is true; with false the same order reads as an unclear payment.
    const struct {
        Json order;
        const char *label;
    } cases[] = {
        // A refund state decides alone, whatever the kind or purchase state.
        { labelledOrder("paid_purchase", "verified", "delivered", "pending"), "退款处理中，结果待确认" },
        { labelledOrder("free_trial", "verified", "delivered", "unknown"), "退款结果待核对" },
        { labelledOrder("paid_purchase", "verified", "pending", "partial"), "部分退款已确认" },
        { labelledOrder("paid_purchase", "verified", "delivered", "refunded"), "已退款" },
        { labelledOrder("free_trial", "verified", "delivered", "revoked"), "原购买已撤销" },
        // Free trials by progress.
        { labelledOrder("free_trial", "verified", "delivered", "none"), "试用权益已入账" },
        { labelledOrder("free_trial", "verified", "pending", "none"), "试用已核验 · 权益待生效" },
        { labelledOrder("free_trial", "verified", "quarantined", "none"), "试用结果待核对" },
        { labelledOrder("free_trial", "unknown", "not_started", "none"), "试用结果待核对" },
        { labelledOrder("free_trial", "pending", "not_started", "none"), "试用结果待核对" },
        // Paid purchases by their own purchase state.
        { labelledOrder("paid_purchase", "verified", "delivered", "none"), "购买成功" },
        { labelledOrder("paid_purchase", "verified", "retrying", "none"), "权益开通处理中" },
        { labelledOrder("paid_purchase", "closed", "not_started", "none"), "已关闭（确认未付款）" },
        { labelledOrder("paid_purchase", "unverified", "not_started", "none", "ready_to_launch", true), "待付款" },
        { labelledOrder("paid_purchase", "unverified", "not_started", "none", "ready_to_launch", false), "支付结果待核对" },
        { labelledOrder("paid_purchase", "failed", "not_started", "none"), "支付结果待核对" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.label);
        // These labels hold Chinese text and so are read as UTF-8, unlike the ASCII money labels,
        // for which Latin-1 is enough.
        EXPECT_EQ(membershipOrderLabel(MembershipPurchaseOrder::decode(row.order)), QString::fromUtf8(row.label));
    }
}

TEST(MembershipOrderLabelsTest, PurchaseStatesProductsAndChannelsHaveTheirNames)
{
    EXPECT_EQ(membershipPurchaseStateLabel(MembershipOrderState::paymentProcessing), QStringLiteral("支付处理中"));
    EXPECT_EQ(membershipProductTitle(QStringLiteral("membership_month")), QStringLiteral("月会员"));
    EXPECT_EQ(membershipProductTitle(QStringLiteral("membership_quarter")), QStringLiteral("季会员"));
    EXPECT_EQ(membershipProductTitle(QStringLiteral("membership_year")), QStringLiteral("年会员"));
    // A code without a title of its own gets the general purchase title.
    EXPECT_EQ(membershipProductTitle(QStringLiteral("membership_week")), QStringLiteral("会员购买"));
    EXPECT_EQ(membershipChannelName(PaymentChannel::appleIap), QStringLiteral("Apple"));
    EXPECT_EQ(membershipChannelName(PaymentChannel::wechatApp), QStringLiteral("微信支付"));
    EXPECT_EQ(membershipChannelName(PaymentChannel::alipayApp), QStringLiteral("支付宝"));
}

TEST(MembershipOrderLabelsTest, ChannelWireValuesTakeTheChannelsNames)
{
    const struct {
        const char *wire;
        const char *name;
    } cases[] = {
        { "apple_iap", "Apple" },
        { "wechat_app", "微信支付" },
        { "alipay_app", "支付宝" },
        // Only the exact wire value names a channel.
        { "Apple_IAP", "待同步" },
        { "alipay", "待同步" },
        { " wechat_app", "待同步" },
        { "", "待同步" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.wire);
        // The three known values must give the same names as membershipChannelName does for the
        // enum values.
        EXPECT_EQ(membershipChannelNameOfWire(QString::fromUtf8(row.wire)), QString::fromUtf8(row.name));
    }
}

} // namespace
