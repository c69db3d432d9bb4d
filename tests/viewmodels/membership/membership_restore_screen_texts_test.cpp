/*
 * Pins the texts of the restore and subscription screens to the values that select them. The
 * functions under test take an outcome, a platform or a source and return a text or an optional
 * notice, so no fixture is needed. Values that are not recognised or not yet known come out as 待同步
 * instead of being left blank or shown raw.
 */
#include "viewmodels/membership/membership_restore_screen_texts.h"

#include "api/membership/membership_order_labels.h"
#include "api/membership/membership_status.h"

#include <gtest/gtest.h>

namespace {

// The titles of processing and failed are deliberately the same here: a failed restore is worded
// as still to be checked, not as a definite failure.
TEST(MembershipRestoreScreenTextsTest, RestoreResultsByOutcome)
{
    const struct {
        RestoreOutcome outcome;
        const char *title;
    } cases[] = { { RestoreOutcome::restored, "已核对会员权益" }, { RestoreOutcome::expired, "已找到购买记录" },
        { RestoreOutcome::noPurchases, "暂未找到可恢复权益" }, { RestoreOutcome::conflict, "购买归属不匹配" },
        { RestoreOutcome::partial, "部分记录仍待核对" }, { RestoreOutcome::processing, "恢复结果待核对" },
        { RestoreOutcome::failed, "恢复结果待核对" } };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.title);
        // Converted from UTF-8 because the table keeps plain char literals with Chinese text,
        // which a Latin-1 conversion would garble.
        EXPECT_EQ(membershipRestoreResultTitle(entry.outcome), QString::fromUtf8(entry.title));
    }
}

TEST(MembershipRestoreScreenTextsTest, PlatformNoticesByPlatformAndVariant)
{
    // On iOS neither variant has a notice, since that is where the other notices send the user.
    EXPECT_FALSE(membershipApplePlatformNotice(MembershipPlatform::ios, true));
    EXPECT_FALSE(membershipApplePlatformNotice(MembershipPlatform::ios, false));
    const auto restore = membershipApplePlatformNotice(MembershipPlatform::macos, true);
    // Stops the test before the optional is dereferenced below.
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->title, QStringLiteral("请在 iOS 设备恢复 Apple 购买"));
    EXPECT_EQ(restore->body, QStringLiteral("macOS 尚未接入本应用的 Apple 购买或订阅管理。请在 iOS 设备登录原 MaroVane 账号，并使用购买时的 "
                                            "Apple 商店账号；历史记录与购买帮助仍可查看。"));
    const auto web = membershipApplePlatformNotice(MembershipPlatform::web, false);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title, QStringLiteral("本应用尚未接入本设备的 Apple 订阅管理"));
    // Only the opening of the text is fixed, so the rest may be reworded without touching this
    // test.
    EXPECT_TRUE(web->body.startsWith(QStringLiteral("可在 Apple 账户网站 account.apple.com 按指引管理原订阅")));
}

TEST(MembershipRestoreScreenTextsTest, SubscriptionFactsAndSourceRows)
{
    EXPECT_EQ(membershipSubscriptionPlanLabel(QStringLiteral("membership_quarter")), QStringLiteral("季订阅"));
    // A plan code outside the known ones gets the waiting text, so the raw code does not reach the
    // screen.
    EXPECT_EQ(membershipSubscriptionPlanLabel(QStringLiteral("membership_week")), QStringLiteral("待同步"));
    EXPECT_EQ(membershipBillingStateTitle(QStringLiteral("grace")), QStringLiteral("Apple 已核验宽限状态"));
    EXPECT_EQ(membershipBillingStateTitle(QStringLiteral("billing_retry")), QStringLiteral("续订付款需要处理"));
    // This state has no wording of its own in the way grace and billing_retry do; it reads as a
    // general status update.
    EXPECT_EQ(membershipBillingStateTitle(QStringLiteral("expired")), QStringLiteral("Apple 订阅状态已更新"));
    MembershipSource source;
    source.channel = QStringLiteral("apple_iap");
    source.trial = true;
    EXPECT_EQ(membershipSourceRowTitle(source), QStringLiteral("Apple · 试用"));
    // autoRenew has not been set on this source. Unknown is worded as waiting for sync and must
    // not be read as switched off.
    EXPECT_EQ(membershipSourceAutoRenewText(source), QStringLiteral("待同步"));
    source.channel = QStringLiteral("alipay_app");
    source.trial = false;
    source.autoRenew = true;
    EXPECT_EQ(membershipSourceRowTitle(source), QStringLiteral("支付宝 · 会员购买"));
    EXPECT_EQ(membershipSourceAutoRenewText(source), QStringLiteral("已开启"));
}

// Walks the shared channel table, so a channel added there is checked here without a new case. The
// expected name comes from the order label function, which keeps both kinds of screen in step.
TEST(MembershipRestoreScreenTextsTest, SourceRowsNameTheChannelAsTheOrderScreensDo)
{
    MembershipSource source;
    for (const auto &[channel, wire] : MembershipPurchaseWire::kPaymentChannels) {
        SCOPED_TRACE(wire);
        source.channel = QString::fromLatin1(wire);
        EXPECT_EQ(membershipSourceRowTitle(source), membershipChannelName(channel) + QStringLiteral(" · 会员购买"));
    }
    // Close to a real channel but not a wire name from the table, so it must fall back and not be
    // matched loosely.
    source.channel = QStringLiteral("wechat");
    EXPECT_EQ(membershipSourceRowTitle(source), QStringLiteral("待同步 · 会员购买"));
}

} // namespace
