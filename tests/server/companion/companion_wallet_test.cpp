/*
 * Checks the companion wallet: its ledgers, withdrawals, payout accounts, appeals and what remains
 * after a restart. Amounts of cash are whole fen, so 20000 is 200 yuan. A withdrawal names the
 * account version it was based on, and an accepted one raises that version, so a request body must
 * be built from a fresh read or from a version the test has kept track of. Calls run as user 10001
 * unless another id is given, and other accounts serve to show that one user's wallet stays apart
 * from another's. Several tables of cases run in sequence and rely on the writes before them.
 */
#include "api/companion/companion_module.h"
#include "companion/companion_calls.h"
#include "core/server_context.h"
#include "store/database.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class CompanionWalletTest : public ::testing::Test {
protected:
    // Reads the account's version at the moment the body is built, so an earlier withdrawal or
    // redemption in the same test does not make it stale. The version belongs to one account, so
    // `userId` must be the user who will send the request.
    Json withdrawal(qint64 amount, const char *recipient, qint64 userId = 10001)
    {
        return Json{{"amount_minor", amount}, {"recipient_id", recipient}, {"expected_version", calls.account(userId)["version"]}};
    }

    PlatformHarness harness;
    CompanionCalls calls{harness};
};

qint64 walletDeltaSum(const std::vector<Json> &entries)
{
    // Deltas are signed, so spending and withdrawals lower the sum. Added over the whole ledger,
    // it has to equal the balance shown on the account.
    qint64 sum = 0;
    for (const Json &entry : entries)
        sum += entry["delta"].get<qint64>();
    return sum;
}

// A set drops repeated ids, so a size equal to the number of entries shows that paging returned
// none of them twice.
QSet<QString> walletIds(const std::vector<Json> &items)
{
    QSet<QString> ids;
    for (const Json &item : items)
        ids.insert(json::text(item["id"].get<std::string>()));
    return ids;
}

TEST_F(CompanionWalletTest, TheLedgersPageByCursorAndAddUpToTheBalances)
{
    int pages = 0;
    // `pages` is filled by this call: 60 entries arrive in 3 pages when 0 is passed as the page
    // size. The benchmark test passes 50 and expects 5000 entries in 100 pages.
    const std::vector<Json> points = calls.all(QStringLiteral("/benefits/ledger?asset=points"), 10001, 0, &pages);
    ASSERT_EQ(points.size(), 60u);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(walletIds(points).size(), 60);
    EXPECT_EQ(walletDeltaSum(points), 1280);
    // Newest first, with equal times allowed. The times are compared as text, which matches their
    // order in time as long as they share one format and offset. Counting from 1 keeps `i - 1` in
    // range.
    for (size_t i = 1; i < points.size(); ++i)
        ASSERT_GE(points[i - 1]["created_at"].get<std::string>(), points[i]["created_at"].get<std::string>()) << i;
    EXPECT_TRUE(points[0]["created_at"].get<std::string>().ends_with("+08:00"));
    const std::vector<Json> cash = calls.all(QStringLiteral("/benefits/ledger?asset=cash"));
    ASSERT_EQ(cash.size(), 6u);
    EXPECT_EQ(cash[0]["asset"], "cash");
    EXPECT_EQ(walletDeltaSum(cash), 123456);
    // Without an asset the ledger holds both kinds: 60 entries of points and 6 of cash.
    EXPECT_EQ(calls.all(QStringLiteral("/benefits/ledger")).size(), 66u);
    EXPECT_TRUE(calls.all(QStringLiteral("/benefits/ledger?asset=cash"), 10003).empty());
    EXPECT_EQ(calls.get(QStringLiteral("/benefits/ledger?asset=coins")).code(), 40001);
    EXPECT_EQ(calls.get(QStringLiteral("/benefits/ledger?asset=points&cursor=abc")).code(), 40001);
}

// The benchmark's ledger: 5,000 entries that page through whole and leave the balance as it was.
TEST_F(CompanionWalletTest, TheSampleLedgerGrowsForABenchmark)
{
    // The number is the size to reach, not the number to add: 60 entries exist, so 4940 are
    // written. Asking again for 5000 finds them there and writes none.
    EXPECT_EQ(CompanionModule::extendSampleLedger(harness.platform().context(), 5000), 4940);
    EXPECT_EQ(CompanionModule::extendSampleLedger(harness.platform().context(), 5000), 0);
    int pages = 0;
    const std::vector<Json> points = calls.all(QStringLiteral("/benefits/ledger?asset=points"), 10001, 50, &pages);
    ASSERT_EQ(points.size(), 5000u);
    EXPECT_EQ(pages, 100);
    EXPECT_EQ(walletIds(points).size(), 5000);
    // The sum is still 1280, so the 4940 new entries must cancel out among themselves.
    EXPECT_EQ(walletDeltaSum(points), 1280);
    EXPECT_EQ(calls.account()["available_points"], 1280);
}

TEST_F(CompanionWalletTest, AWithdrawalKeepsTheAmountRulesAndOneADay)
{
    const Json account = calls.account();
    EXPECT_EQ(account["available_cash_minor"], 123456);
    EXPECT_EQ(account["cash_channel_enabled"], true);
    EXPECT_EQ(account["withdrawal_used_today"], false);
    // Kept for the whole test: the refusals must not change it, and the accepted withdrawal must
    // raise it by exactly one.
    const qint64 version = account["version"];
    // Takes the amount as Json so that text and fractions can be sent as well as integers. A
    // negative `expected` stands for the version read above.
    const auto body = [version](Json amount, const char *recipient, qint64 expected = -1) {
        return Json{{"amount_minor", std::move(amount)}, {"recipient_id", recipient},
            {"expected_version", expected < 0 ? version : expected}};
    };
    const QString path = QStringLiteral("/withdrawals");
    // Each amount breaks one rule: 9900 is under 10000, 15000 is not a multiple of 10000, and
    // 130000 is a multiple but exceeds the balance of 123456. Text and fractions get 40001
    // instead, as they are not whole fen at all. A payout account that is unverified, belongs to
    // someone else or is missing gets one and the same answer.
    calls.expectAnswers({
        {"a balance read before a change", "POST", path, body(20000, "rc-101", version - 1), 10001, 40904, "余额已变动，请刷新后重试"},
        {"below 100 yuan", "POST", path, body(9900, "rc-101"), 10001, 42282, "请输入不超过可提现余额的100元整数倍"},
        {"not whole hundreds", "POST", path, body(15000, "rc-101"), 10001, 42282, "请输入不超过可提现余额的100元整数倍"},
        {"past the balance", "POST", path, body(130000, "rc-101"), 10001, 42282, "请输入不超过可提现余额的100元整数倍"},
        {"yuan as text", "POST", path, body("200.00", "rc-101"), 10001, 40001, "提现金额须为以分计的整数"},
        {"a fraction of a fen", "POST", path, body(20000.5, "rc-101"), 10001, 40001, "提现金额须为以分计的整数"},
        {"an account under verification", "POST", path, body(20000, "rc-103"), 10001, 42281, "请选择已核验收款账户"},
        {"another user's account", "POST", path, body(20000, "rc-701"), 10001, 42281, "请选择已核验收款账户"},
        {"no account", "POST", path, body(20000, ""), 10001, 42281, "请选择已核验收款账户"},
        {"a restricted account", "POST", path, withdrawal(10000, "rc-601", 10006), 10006, 40332, "提现资格受限，请联系平台处理。"},
        {"a user without payout accounts", "POST", path, withdrawal(10000, "rc-101", 10002), 10002, 42281, "请选择已核验收款账户"},
    });
    // An unchanged version shows that no refusal touched the account, and it lets the next request
    // still use the version read at the start.
    EXPECT_EQ(calls.account()["version"], version);

    // 120000 is the largest multiple of 10000 within 123456. It moves from available to frozen,
    // which leaves 123456 - 120000 = 3456.
    const Json made = calls.post(QStringLiteral("/withdrawals"), body(120000, "rc-101")).data();
    EXPECT_EQ(made["status"], "requested");
    EXPECT_EQ(made["amount_minor"], 120000);
    EXPECT_EQ(made["recipient_label"], "支付宝（138****0001）");
    const Json after = calls.account();
    EXPECT_EQ(after["available_cash_minor"], 3456);
    EXPECT_EQ(after["frozen_cash_minor"], 120000);
    EXPECT_EQ(after["withdrawal_used_today"], true);
    EXPECT_EQ(after["version"], version + 1);
    EXPECT_EQ(calls.first(QStringLiteral("/withdrawals"))["id"], made["id"]);
    const Json entry = calls.first(QStringLiteral("/benefits/ledger?asset=cash"));
    EXPECT_EQ(entry["delta"], -120000);
    EXPECT_EQ(entry["reason"], "提现到 支付宝（138****0001）");
    // The amount 0 is invalid too, but the answer is the daily limit, so that rule must be judged
    // before the amount. The version is the current one, to keep a stale read from being the
    // cause.
    const Answer again = calls.post(QStringLiteral("/withdrawals"), body(0, "rc-101", version + 1));
    EXPECT_EQ(again.code(), 40982);
    EXPECT_EQ(json::text(again.envelope["message"].get<std::string>()), QStringLiteral("今日已申请提现，请明日再试。"));
    // The account of another user is untouched and lists none of these.
    EXPECT_EQ(calls.account(10007)["available_cash_minor"], 56000);
    EXPECT_FALSE(walletIds(calls.all(QStringLiteral("/withdrawals"), 10007)).contains(json::text(made["id"])));
}

// The account states that close withdrawals, each set on an account that could otherwise withdraw (10007 keeps
// only history, which leaves its wallet open).
TEST_F(CompanionWalletTest, EachAccountStateThatClosesWithdrawalsRefusesThem)
{
    struct State {
        const char *field;
        const char *value;
        qint64 code;
        const char *message;
    };
    // The values are JSON text. A debt of 500 and one of -1 must both close withdrawals, so the
    // rule is "not zero" rather than "above zero".
    const std::vector<State> states{
        {"$.cash_channel_enabled", "false", 40331, "提现渠道尚未开放，已有余额和明细可查询。"},
        {"$.withdrawal_restricted", "true", 40332, "提现资格受限，请联系平台处理。"},
        {"$.cash_debt_minor", "500", 40981, "存在待抵扣款项，暂不可申请提现。"},
        {"$.cash_debt_minor", "-1", 40981, "存在待抵扣款项，暂不可申请提现。"},
    };
    Database &db = harness.platform().context().db;
    // The untouched record is the starting point for each state below and is put back at the end.
    const QString before = db.row("SELECT record FROM companion_accounts WHERE user_id = 10007")->text("record");
    for (const State &state : states) {
        SCOPED_TRACE(std::string(state.field) + " " + state.value);
        // Sets the field on the saved record, not on the stored one, so a state does not carry
        // over into the next. The inner json(?) makes false a JSON boolean; a bound text would
        // otherwise be stored as the string "false".
        db.run("UPDATE companion_accounts SET record = json_set(?, ?, json(?)) WHERE user_id = 10007", before, state.field, state.value);
        calls.expectAnswers({{"the application", "POST", QStringLiteral("/withdrawals"), withdrawal(10000, "rc-701", 10007), 10007,
            state.code, state.message}});
    }
    // With the record restored, the same request is accepted. This shows that the refusals came
    // from the changed fields and not from the account, the amount or the recipient.
    db.run("UPDATE companion_accounts SET record = ? WHERE user_id = 10007", before);
    calls.expectAnswers(
        {{"the open account", "POST", QStringLiteral("/withdrawals"), withdrawal(10000, "rc-701", 10007), 10007, 0}});
}

TEST_F(CompanionWalletTest, PayoutAccountsAreAddedRemovedAndMadeDefaultByTheirOwnerOnly)
{
    const std::vector<Json> mine = calls.all(QStringLiteral("/withdrawal-recipients"));
    // The newest comes first: the final list in this test shows the order rc-103, rc-102, rc-101,
    // so index 2 is rc-101, the default at the start.
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0]["status"], "pending");
    EXPECT_EQ(mine[2]["is_default"], true);
    EXPECT_TRUE(calls.all(QStringLiteral("/withdrawal-recipients"), 10002).empty());

    const Json alipay{{"channel", "alipay"}, {"account", "13800000009"}, {"holder_name", "林小雨"}};
    const Json added = calls.post(QStringLiteral("/withdrawal-recipients"), alipay).data();
    EXPECT_EQ(added["status"], "pending");
    // The label shows the first three and last four digits: 13800000009 becomes 138****0009.
    EXPECT_EQ(added["recipient_label"], "支付宝（138****0009）");
    const QString addedId = json::text(added["id"]);
    // Puts a withdrawal on its way to rc-102, which the refused removal below needs. It must
    // succeed, or that case would delete the account.
    ASSERT_EQ(calls.post(QStringLiteral("/withdrawals"), withdrawal(20000, "rc-102")).code(), 0);

    // The order of the cases matters. The duplicate is tried while the added account still exists,
    // its removal comes after the refused default, and the repeated removal finds it gone. rc-102
    // may become the default even though a withdrawal to it keeps it from being removed.
    calls.expectAnswers({
        {"the same account again", "POST", QStringLiteral("/withdrawal-recipients"), alipay, 10001, 40984},
        {"an unknown channel", "POST", QStringLiteral("/withdrawal-recipients"), Json{{"channel", "paypal"}, {"account", "1"}}, 10001,
            40001},
        {"a malformed number", "POST", QStringLiteral("/withdrawal-recipients"),
            Json{{"channel", "bank"}, {"account", "12ab"}, {"holder_name", "林小雨"}}, 10001, 40001},
        {"the default before verification", "POST", QStringLiteral("/withdrawal-recipients/") + addedId + QStringLiteral("/default"),
            Json::object(), 10001, 40986},
        {"another user's default", "POST", QStringLiteral("/withdrawal-recipients/rc-101/default"), Json::object(), 10007, 40401},
        {"another user's removal", "DELETE", QStringLiteral("/withdrawal-recipients/rc-101"), nullptr, 10002, 40401},
        {"an account a withdrawal is on its way to", "DELETE", QStringLiteral("/withdrawal-recipients/rc-102"), nullptr, 10001, 40985},
        {"the default", "POST", QStringLiteral("/withdrawal-recipients/rc-102/default"), Json::object(), 10001, 0},
        {"a removal", "DELETE", QStringLiteral("/withdrawal-recipients/") + addedId, nullptr, 10001, 0},
        {"a removal done already", "DELETE", QStringLiteral("/withdrawal-recipients/") + addedId, nullptr, 10001, 40401},
    });
    // Pairs each id with its default flag, so one comparison shows that the default moved from
    // rc-101 to rc-102, that no second one remains, and that the added account is gone.
    std::vector<std::pair<std::string, bool>> defaults;
    for (const Json &recipient : calls.all(QStringLiteral("/withdrawal-recipients")))
        defaults.emplace_back(recipient["id"], recipient["is_default"]);
    EXPECT_EQ(defaults, (std::vector<std::pair<std::string, bool>>{{"rc-103", false}, {"rc-102", true}, {"rc-101", false}}));
    EXPECT_EQ(calls.all(QStringLiteral("/withdrawal-recipients"), 10007).size(), 1u);
}

TEST_F(CompanionWalletTest, AnAppealIsAgainstTheUsersOwnRecordOnce)
{
    const std::vector<Json> seeded = calls.all(QStringLiteral("/benefits/appeals"));
    ASSERT_EQ(seeded.size(), 1u);
    EXPECT_EQ(seeded[0]["status"], "resolved");
    EXPECT_FALSE(seeded[0]["resolution"].get<std::string>().empty());

    const auto appeal = [](const char *type, const char *id, const char *reason) {
        return Json{{"resource_type", type}, {"resource_id", id}, {"reason", reason}};
    };
    ASSERT_EQ(calls.post(QStringLiteral("/benefits/appeals"), appeal("withdrawal", "wd-102", "账户信息核对无误，请重新打款")).code(), 0);
    const Json made = calls.first(QStringLiteral("/benefits/appeals"));
    EXPECT_EQ(made["status"], "pending_review");
    EXPECT_EQ(made["reason"], "账户信息核对无误，请重新打款");
    const QString path = QStringLiteral("/benefits/appeals");
    // The record from another user and the one that does not exist get the same answer. The
    // refusal without a reason names iv-103 and must not count as an appeal, because the last case
    // appeals that record and has to be accepted.
    calls.expectAnswers({
        {"the same record again", "POST", path, appeal("withdrawal", "wd-102", "再次申请"), 10001, 40976, "该记录已有处理中的申诉"},
        {"another user's record", "POST", path, appeal("invitation", "iv-701", "请核验"), 10001, 40401, "记录不存在"},
        {"a record that does not exist", "POST", path, appeal("withdrawal", "wd-999", "请核验"), 10001, 40401, "记录不存在"},
        {"without a reason", "POST", path, appeal("invitation", "iv-103", ""), 10001, 40001, "请填写说明"},
        {"of no known kind", "POST", path, appeal("coupon", "cc-9001", "请核验"), 10001, 40001, "申诉类型无效"},
        {"an invitation record", "POST", path, appeal("invitation", "iv-103", "请再核实一次"), 10001, 0},
    });
    // One resolved appeal from the sample data, one for wd-102 and one for iv-103 make three; the
    // refused cases added none.
    EXPECT_EQ(calls.all(QStringLiteral("/benefits/appeals")).size(), 3u);
    EXPECT_TRUE(calls.all(QStringLiteral("/benefits/appeals"), 10007).empty());
}

// What the user did is there after a restart; the ledger option takes effect on an existing folder too.
TEST_F(CompanionWalletTest, TheWalletSurvivesARestart)
{
    // Keeps the id of the redeemed coupon, to be found again after the restart.
    const QString couponId = json::text(calls.post(QStringLiteral("/mall/items/cm-101/redemptions"), Json{{"expected_version", 1}}).data()["id"]);
    ASSERT_EQ(calls.post(QStringLiteral("/withdrawals"), withdrawal(20000, "rc-101")).code(), 0);
    // User 10002 binds to the code, and the record is later looked up in the list of 10001, so one
    // user's action has to survive in another user's data.
    ASSERT_EQ(calls.post(QStringLiteral("/invitations/bind"),
                  Json{{"code", "XIAOYU01"}, {"installation_id", "install-2"}, {"first_open_at", "2026-12-19T08:00:00Z"}}, 10002)
                  .code(),
        0);
    // Taken after the redemption and the withdrawal, so it holds the balances and the version they
    // left behind.
    const Json account = calls.account();

    ASSERT_TRUE(harness.restart([](LocalPlatform::Options &options) { options.companionLedgerEntries = 200; }))
        << harness.platform().error().toStdString();
    // Compares the whole account. The ledger was extended during the restart, and neither the
    // balances nor the version may move because of it.
    EXPECT_EQ(calls.account(), account);
    EXPECT_EQ(calls.first(QStringLiteral("/coupons"))["id"], json::utf8(couponId));
    EXPECT_EQ(calls.first(QStringLiteral("/withdrawals"))["status"], "requested");
    EXPECT_EQ(calls.first(QStringLiteral("/invitations"))["status"], "pending_review");
    // 200 is again a total, which takes in the entries that were there before the restart.
    EXPECT_EQ(calls.all(QStringLiteral("/benefits/ledger?asset=points")).size(), 200u);
    // Another installation id does not make this a new case: the same user is already bound, and
    // the refusal shows that the binding was kept.
    EXPECT_EQ(calls.post(QStringLiteral("/invitations/bind"),
                  Json{{"code", "XIAOYU01"}, {"installation_id", "install-5"}, {"first_open_at", "2026-12-19T08:00:00Z"}}, 10002)
                  .code(),
        40962);
}

} // namespace
