/*
 * Drives the benefits side of the companion API over a harness server: the points mall, coupons,
 * the points ledger, invitations, and what each service state may reach. A test sends requests
 * through the shared calls object and then reads the account, the lists or the ledger back, so a
 * write is judged by its effects as well as by its answer. Expected amounts start from the sample
 * data, such as 1280 points for the default account, so the order of steps inside a test matters.
 */
#include "companion/companion_calls.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class CompanionBenefitsTest : public ::testing::Test {
protected:
    // Must stay above calls, which is constructed from it: members are built in declaration order
    // and destroyed in reverse.
    PlatformHarness harness;
    CompanionCalls calls{harness};
};

// Builds the smallest write body: just the version the caller believes is current. A number that
// no longer matches is refused with 40904, as the table below shows by sending 0 for cm-101.
Json benefitVersion(qint64 version)
{
    return Json{{"expected_version", version}};
}

TEST_F(CompanionBenefitsTest, TheMallRedeemsForPointsAndARedemptionIsCancelledBack)
{
    const std::vector<Json> items = calls.all(QStringLiteral("/mall/items"));
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0]["id"], "cm-101");
    // Markup in a title has to come back untouched, neither stripped nor escaped; the ledger
    // reason further down repeats it the same way.
    EXPECT_EQ(items[1]["title"], "<b>限量</b>周边");
    EXPECT_EQ(items[2]["stock"], 0);

    // The markup item: 800 points for a coupon, one of its five, once per user.
    const Json redeemed = calls.post(QStringLiteral("/mall/items/cm-102/redemptions"), benefitVersion(1)).data();
    EXPECT_EQ(redeemed["title"], "<b>限量</b>周边");
    EXPECT_EQ(redeemed["status"], "available");
    EXPECT_EQ(redeemed["points_cost"], 800);
    // Validity runs to the last second of a day in Beijing time. Only the tail of the text is
    // compared, which leaves the date itself open.
    EXPECT_TRUE(redeemed["expires_at"].get<std::string>().ends_with("T23:59:59.000+08:00"));
    EXPECT_EQ(calls.account()["available_points"], 1280 - 800);
    EXPECT_EQ(calls.account()["available_coupon_count"], 3);
    EXPECT_EQ(calls.first(QStringLiteral("/coupons"))["id"], redeemed["id"]);
    const Json spent = calls.first(QStringLiteral("/benefits/ledger?asset=points"));
    EXPECT_EQ(spent["delta"], -800);
    EXPECT_EQ(spent["reason"], "兑换服务券：<b>限量</b>周边");
    const Json item = calls.all(QStringLiteral("/mall/items"))[1];
    // Stock falls from 5 to 4 and the version rises from 1 to 2, so the next attempt on this item
    // has to send version 2.
    EXPECT_EQ(item["stock"], 4);
    EXPECT_EQ(item["version"], 2);

    const QString couponPath = QStringLiteral("/coupons/") + json::text(redeemed["id"]) + QStringLiteral("/redemption-cancellations");
    // Runs while the coupon is still available at version 1, since the last two rows need it. The
    // once-per-user row sends the current version 2, so the limit refuses it and not a stale
    // version. The first redemption left 480 points, which the row on points is measured against.
    // Had a refusal moved points or stock, the totals after the cancellation would be off.
    calls.expectAnswers({
        {"a second of the once-per-user item", "POST", QStringLiteral("/mall/items/cm-102/redemptions"), benefitVersion(2), 10001,
            40972, "已达到每人兑换上限"},
        {"an item read before the redemption", "POST", QStringLiteral("/mall/items/cm-101/redemptions"), benefitVersion(0), 10001,
            40904, "商品信息已更新，请刷新后重试"},
        {"an item out of stock", "POST", QStringLiteral("/mall/items/cm-103/redemptions"), benefitVersion(1), 10001, 40971,
            "该服务券已兑完"},
        {"more points than the account holds", "POST", QStringLiteral("/mall/items/cm-104/redemptions"), benefitVersion(1), 10001,
            40973, "可用积分不足，暂时无法兑换"},
        {"an item that is not offered", "POST", QStringLiteral("/mall/items/cm-999/redemptions"), benefitVersion(1), 10001, 40401,
            "兑换商品不存在或已下架"},
        {"without a version", "POST", QStringLiteral("/mall/items/cm-101/redemptions"), Json::object(), 10001, 40001, nullptr},
        {"a coupon that was granted, not redeemed", "POST", QStringLiteral("/coupons/cc-9003/redemption-cancellations"),
            benefitVersion(1), 10001, 40974, "仅未使用且符合规则的服务券可撤销"},
        {"a used coupon", "POST", QStringLiteral("/coupons/cc-9004/redemption-cancellations"), benefitVersion(1), 10001, 40974,
            "仅未使用且符合规则的服务券可撤销"},
        {"an expired coupon", "POST", QStringLiteral("/coupons/cc-9002/redemption-cancellations"), benefitVersion(1), 10001,
            40975, "服务券已过期，不能撤销兑换"},
        {"a coupon read before a change", "POST", couponPath, benefitVersion(7), 10001, 40904, "服务券状态已更新，请刷新后重试"},
        {"another account's coupon", "POST", couponPath, benefitVersion(1), 10002, 40401, "服务券不存在"},
    });

    // Cancelling gives the points and the stock back; the coupon stays listed as cancelled.
    const Json cancelled = calls.post(couponPath, benefitVersion(1)).data();
    EXPECT_EQ(cancelled["status"], "cancelled");
    EXPECT_EQ(cancelled["version"], 2);
    EXPECT_EQ(calls.account()["available_points"], 1280);
    EXPECT_EQ(calls.account()["available_coupon_count"], 2);
    EXPECT_EQ(calls.all(QStringLiteral("/mall/items"))[1]["stock"], 5);
    // The refund shows as a new first row of +800, where the spending row stood first before.
    EXPECT_EQ(calls.first(QStringLiteral("/benefits/ledger?asset=points"))["delta"], 800);
    // Version 2 is the coupon's current one, so the refusal comes from its cancelled state.
    calls.expectAnswers({{"a cancelled coupon", "POST", couponPath, benefitVersion(2), 10001, 40974, "仅未使用且符合规则的服务券可撤销"}});
}

// A redemption sent again with its key and body is answered as the first time and spends the points once.
TEST_F(CompanionBenefitsTest, ARedemptionRetriedWithItsKeyRunsOnce)
{
    const Answer first = calls.post(QStringLiteral("/mall/items/cm-101/redemptions"), benefitVersion(1), 10001, QStringLiteral("redeem-1"));
    // Sends version 1 again. As a new request it would meet an item already redeemed; with the
    // same key the first answer comes back instead.
    const Answer again = calls.post(QStringLiteral("/mall/items/cm-101/redemptions"), benefitVersion(1), 10001, QStringLiteral("redeem-1"));
    ASSERT_EQ(first.code(), 0) << first.body.toStdString();
    EXPECT_EQ(again.data()["id"], first.data()["id"]);
    EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
    // 1280 - 300 leaves 980; a second spending would have left 680.
    EXPECT_EQ(calls.account()["available_points"], 1280 - 300);
}

TEST_F(CompanionBenefitsTest, ACouponListShowsEveryStateAndNothingOfOtherAccounts)
{
    const std::vector<Json> coupons = calls.all(QStringLiteral("/coupons"));
    std::vector<std::string> states;
    for (const Json &coupon : coupons)
        states.push_back(coupon["status"]);
    // Compared as a sequence, so the order of the list is checked along with the states. Three
    // entries read available although the account counts two before a redemption, so this status
    // and that count are not the same measure.
    EXPECT_EQ(states, (std::vector<std::string>{"available", "locked", "available", "available", "cancelled", "used"}));
    EXPECT_EQ(coupons[0]["rules"], "<i>仅限</i>周末使用 <a href=\"https://example.com\">查看详情</a>");
    EXPECT_TRUE(coupons[0]["expires_at"].is_null());
    EXPECT_TRUE(calls.all(QStringLiteral("/coupons"), 10002).empty());
    const std::vector<Json> theirs = calls.all(QStringLiteral("/coupons"), 10007);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0]["id"], "cc-9701");
}

TEST_F(CompanionBenefitsTest, AnInvitationCodeIsTheUsersOwnAndBindsANewUserOnce)
{
    const std::vector<Json> campaigns = calls.all(QStringLiteral("/invitation-campaigns"));
    ASSERT_EQ(campaigns.size(), 2u);
    EXPECT_EQ(campaigns[0]["id"], "ic-1");
    EXPECT_EQ(campaigns[0]["reward_minor"], 3000);

    // The default account already owns a code for ic-1, so asking returns that one.
    const Json sample = calls.post(QStringLiteral("/invitation-codes"), Json{{"campaign_id", "ic-1"}}).data();
    EXPECT_EQ(sample["code"], "XIAOYU01");
    EXPECT_EQ(sample["rules"], campaigns[0]["rules"]);
    EXPECT_TRUE(sample["expires_at"].is_string());
    // A code made on the first ask stays the user's.
    const Json made = calls.post(QStringLiteral("/invitation-codes"), Json{{"campaign_id", "ic-2"}}, 10003).data();
    ASSERT_TRUE(made["code"].is_string());
    EXPECT_EQ(made["code"].get<std::string>().size(), 8u);
    EXPECT_EQ(calls.post(QStringLiteral("/invitation-codes"), Json{{"campaign_id", "ic-2"}}, 10003).data()["code"], made["code"]);

    const auto bind = [](const char *code, const char *installation) {
        return Json{{"code", code}, {"installation_id", installation}, {"first_open_at", "2026-12-19T08:00:00.000Z"}};
    };
    EXPECT_EQ(calls.account()["pending_invitation_reward_minor"], 5000 + 5000);
    // The lower-case spelling reaches the code XIAOYU01, so matching ignores case. The rows
    // further down rely on this bind: account 10003 and install-3 are taken from here on.
    ASSERT_EQ(calls.post(QStringLiteral("/invitations/bind"), bind("xiaoyu01", "install-3"), 10003).code(), 0);
    const Json record = calls.first(QStringLiteral("/invitations"));
    EXPECT_EQ(record["status"], "pending_review");
    EXPECT_EQ(record["reward_minor"], 3000);
    EXPECT_EQ(record["reason"], "新用户 漫** 已填写邀请码，等待平台核验");
    // 10000 pending before the bind plus 3000 for the ic-1 campaign makes 13000.
    EXPECT_EQ(calls.account()["pending_invitation_reward_minor"], 5000 + 5000 + 3000);

    // The second inviter comes with the unused install-9, so the account is what is refused. The
    // bound installation comes with account 10002, which the rows above leave unbound, so the
    // device is what is refused.
    calls.expectAnswers({
        {"no code", "POST", QStringLiteral("/invitations/bind"), bind("", "install-2"), 10002, 40001, "请填写邀请码"},
        {"an unknown code", "POST", QStringLiteral("/invitations/bind"), bind("NOSUCH00", "install-2"), 10002, 40401,
            "邀请码无效或已过期"},
        {"the user's own code", "POST", QStringLiteral("/invitations/bind"), bind("YIZHOU02", "install-2"), 10002, 40961,
            "不能填写自己的邀请码"},
        {"no installation", "POST", QStringLiteral("/invitations/bind"), bind("XIAOYU01", ""), 10002, 40001,
            "安装信息无效，请重新打开 App 后再试"},
        {"a second inviter", "POST", QStringLiteral("/invitations/bind"), bind("YIZHOU02", "install-9"), 10003, 40962,
            "你已填写过邀请来源"},
        {"an installation bound already", "POST", QStringLiteral("/invitations/bind"), bind("XIAOYU01", "install-3"), 10002,
            40963, "该设备已填写过邀请来源"},
        {"a campaign that is not offered", "POST", QStringLiteral("/invitation-codes"), Json{{"campaign_id", "ic-9"}}, 10001, 40401,
            "邀请活动不存在或已结束"},
    });
    // An account that has invited nobody carries no pending reward.
    EXPECT_TRUE(calls.account(10002)["pending_invitation_reward_minor"].is_null());
}

// Each call needs the service state the client's gates ask of it: the account with history only keeps its
// records and wallet, the account with the service off keeps nothing but the status.
TEST_F(CompanionBenefitsTest, EachServiceStateReachesWhatItsGatesAllow)
{
    struct Call {
        QByteArray method;
        const char *path;
        bool history;
    };
    const std::vector<Call> table{
        {"GET", "/benefits/account", true},
        {"GET", "/benefits/ledger?asset=points", true},
        {"GET", "/coupons", true},
        {"GET", "/benefits/appeals", true},
        {"GET", "/invitations", true},
        {"GET", "/withdrawals", true},
        {"GET", "/withdrawal-recipients", true},
        {"GET", "/bookings?scope=buyer", true},
        {"GET", "/mall/items", false},
        {"GET", "/invitation-campaigns", false},
        {"GET", "/products", false},
        {"POST", "/mall/items/cm-101/redemptions", false},
        {"POST", "/invitation-codes", false},
        {"POST", "/invitations/bind", false},
    };
    // One body serves the three POST rows by carrying the fields of all of them.
    const Json body{{"expected_version", 1}, {"campaign_id", "ic-1"}, {"code", "XIAOYU01"}, {"installation_id", "x"},
        {"first_open_at", "2026-12-19T08:00:00Z"}};
    for (const Call &call : table) {
        SCOPED_TRACE(call.path);
        const QString path = QString::fromLatin1(call.path);
        const auto send = [&](qint64 userId) {
            return call.method == "GET" ? calls.get(path, userId) : calls.send(call.method, path, body, userId);
        };
        EXPECT_EQ(send(10009).code(), 40320);
        EXPECT_EQ(send(10007).code(), call.history ? 0 : 40320);
        // The POST rows are left out for the working account, since their answer would depend on
        // more than the gate: XIAOYU01, for example, is its own code and would be refused at the
        // bind.
        if (call.method == "GET")
            EXPECT_EQ(send(10001).code(), 0);
    }
    EXPECT_EQ(json::text(calls.get(QStringLiteral("/coupons"), 10009).envelope["message"].get<std::string>()),
        QStringLiteral("当前服务暂不可用，请刷新后重试"));
    EXPECT_EQ(calls.get(QStringLiteral("/status"), 10009).code(), 0);
    EXPECT_EQ(calls.all(QStringLiteral("/bookings?scope=buyer"), 10007)[0]["id"], "cb-4801");
}

} // namespace
