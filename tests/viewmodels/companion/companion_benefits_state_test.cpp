/*
 * Tests the companion benefits page, its payout-account list and its withdrawal form against a
 * fake server and a clock moved by hand. The fixture's handlers read their replies from its fields
 * at request time, so a test changes what the next request gets by assigning a field. POSTs are
 * collected in writes, where paths, bodies and keys are checked. Reloads triggered by a write run
 * after the write's task ends, so tests wait for request or row counts instead of checking at
 * once. The amount parser and the withdrawal rules are tested directly, without a server.
 */
#include "viewmodels/companion/companion_benefits_state.h"
#include "viewmodels/companion/companion_withdrawal_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_preferences.h"
#include "stores/companion/companion_providers.h"
#include "stores/paging/paged_store.h"
#include "stores/paging/paged_items.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// Cash is in fen, so 20000 means 200.00 yuan. The version 7 has to come back as expected_version
// when a withdrawal is sent.
Json benefitsAccount(qint64 cash = 0)
{
    return Json { { "version", 7 }, { "available_points", 320 }, { "available_cash_minor", cash },
        { "cash_channel_enabled", true } };
}

class CompanionBenefitsStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        // Capturing this rather than a copy is what lets a test replace the account reply after
        // SetUp; the ledger, campaign and write handlers work the same way.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"),
            [this](const RecordedRequest &) { return account; });
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/ledger"),
            [this](const RecordedRequest &) { return ledger; });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/invitation-campaigns"),
            [this](const RecordedRequest &) { return campaigns; });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/withdrawal-recipients"),
            [](const RecordedRequest &request) {
                // Two linked pages: without a cursor the reply is r1 with next_cursor "p2", and
                // with "p2" it is r2 without a next_cursor, which ends the list.
                const bool second = request.queryValue(QStringLiteral("cursor")) == QStringLiteral("p2");
                Json page { { "items", Json::array({ { { "id", second ? "r2" : "r1" }, { "status", "verified" } } }) } };
                if (!second)
                    page["next_cursor"] = "p2";
                return FakeResponse::envelope(page);
            });
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"),
            [this](const RecordedRequest &request) {
                // Recorded before the reply is returned, so writes the server refuses are counted
                // too.
                writes.append(request);
                return write;
            });
    }

    // Waits only until the account read has ended; it does not check that it succeeded.
    void settle(CompanionBenefitsState &state)
    {
        testsupport::runUntil([&state] { return !state.state().account.isLoading(); });
    }

    // The reply fields and writes stand before net, so they are destroyed after the server whose
    // handlers refer to them.
    FakeResponse account = FakeResponse::envelope(benefitsAccount());
    FakeResponse ledger = FakeResponse::envelope(Json { { "items", Json::array({ { { "id", "l1" }, { "delta", 5 } } }) } });
    FakeResponse write = FakeResponse::envelope(Json::object());
    // Two campaigns in a fixed order: k1 is the default choice, and having more than one makes the
    // switch available.
    FakeResponse campaigns = FakeResponse::envelope(Json { { "items",
        Json::array({ { { "id", "k1" }, { "title", "冬季活动" }, { "reward_minor", 3000 } },
            { { "id", "k2" }, { "title", "春季活动" }, { "reward_minor", 2000 } } }) } });
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    // The tokens are supplied as the initial ones, so the container starts signed in as user 7 and
    // no setSession() call is needed. It follows net because it uses net.client().
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The query's tab decides the title; a missing one is the mall, and a name that is no tab shows the mall's title
// with the common refresh.
TEST_F(CompanionBenefitsStateTest, TitlesFollowTheTab)
{
    const struct {
        const char *name;
        CompanionBenefitsTab tab;
        const char16_t *title;
    } cases[] = {
        { "mall", CompanionBenefitsTab::mall, u"积分商城" },
        { "coupons", CompanionBenefitsTab::coupons, u"我的优惠券" },
        { "points", CompanionBenefitsTab::points, u"我的积分" },
        { "income", CompanionBenefitsTab::income, u"收入与提现" },
        { "invite", CompanionBenefitsTab::invite, u"邀请有礼" },
        { "records", CompanionBenefitsTab::records, u"邀请与奖励记录" },
        { "unknown", CompanionBenefitsTab::other, u"积分商城" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // A new state per row, since the tab is taken from the constructor's argument.
        CompanionBenefitsState state(container, QString::fromLatin1(row.name), net.clock);
        EXPECT_EQ(state.state().tab, row.tab);
        EXPECT_EQ(state.state().title, QString::fromUtf16(row.title));
    }
}

// A redemption and a cancellation send the id as one path segment, the version and a key; the success reloads the
// account and the lists and shows the notice for four seconds.
TEST_F(CompanionBenefitsStateTest, WritesEncodeIdsAndReloadOnSuccess)
{
    CompanionBenefitsState state(container, QStringLiteral("mall"), net.clock);
    settle(state);
    const std::shared_ptr<PagedStore> ledgerList = state.list(QStringLiteral("/benefits/ledger?asset=points"));
    ledgerList->start();
    testsupport::runUntil([&] { return ledgerList->count() == 1; });
    // The baseline is taken after the first load has settled, so a higher count later can only
    // come from the write.
    const int accountReads = net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"));

    CompanionBenefitItem item;
    // This id holds "/" and "?", which would split the path or start a query if inserted as they
    // are. Encoded as %2F and %3F they stay inside one segment; the dots need no encoding.
    item.id = QStringLiteral("../a/b?c");
    item.version = 4;
    EXPECT_TRUE(testsupport::runTask(state.redeem(item)));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/mall/items/..%2Fa%2Fb%3Fc/redemptions"));
    // The version set on the item above, not the account's 7, is sent for a redemption.
    EXPECT_EQ(writes.at(0).json->at("expected_version"), 4);
    EXPECT_FALSE(writes.at(0).header("Idempotency-Key").isEmpty());
    EXPECT_EQ(state.state().notice, CompanionBenefitsState::kSubmitted);
    testsupport::runUntil([&] {
        return net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"))
            > accountReads;
    });
    // The first ledger request came from start(), so the second is the reload caused by the
    // redemption.
    testsupport::runUntil([&] {
        return net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/ledger")) >= 2;
    });

    // A space becomes %20 in the path, not "+", which would stand for a space only in form-encoded
    // data.
    item.id = QStringLiteral("c 1");
    EXPECT_TRUE(testsupport::runTask(state.cancelRedemption(item)));
    EXPECT_EQ(writes.at(1).path, QStringLiteral("/api/v1/companion/coupons/c%201/redemption-cancellations"));

    // The clock has not moved since the writes, so 3999 ms is the last moment with the notice and
    // one more reaches the 4000 ms limit.
    net.clock.advance(std::chrono::milliseconds(3999));
    testsupport::drainEvents();
    EXPECT_FALSE(state.state().notice.isEmpty());
    net.clock.advance(std::chrono::milliseconds(1));
    testsupport::drainEvents();
    EXPECT_TRUE(state.state().notice.isEmpty());
}

// A write on one benefits page loads the lists of every open benefits page again.
TEST_F(CompanionBenefitsStateTest, AWriteReloadsEveryOpenPage)
{
    // Both pages share one container, which is how a write on one can reach the other.
    CompanionBenefitsState mall(container, QStringLiteral("mall"), net.clock);
    CompanionBenefitsState points(container, QStringLiteral("points"), net.clock);
    const QString path = QStringLiteral("/benefits/ledger?asset=points");
    const std::shared_ptr<PagedStore> own = mall.list(path);
    const std::shared_ptr<PagedStore> other = points.list(path);
    own->start();
    other->start();
    testsupport::runUntil([&] { return own->count() == 1 && other->count() == 1; });
    // Replaced after both lists have loaded one row, so a count of 2 proves that a list was read
    // again.
    ledger = FakeResponse::envelope(Json { { "items", Json::array({ { { "id", "l2" }, { "delta", -300 } }, { { "id", "l1" }, { "delta", 5 } } }) } });
    CompanionBenefitItem item;
    item.id = QStringLiteral("m1");
    EXPECT_TRUE(testsupport::runTask(mall.redeem(item)));
    testsupport::runUntil([&] { return own->count() == 2 && other->count() == 2; });
    EXPECT_TRUE(points.state().notice.isEmpty()) << "the notice belongs to the page that wrote";
}

// A refused write shows in the runner's state, shows no notice and reloads nothing; "知道了" clears it, and a retry
// of the same intent sends the same key.
TEST_F(CompanionBenefitsStateTest, AFailedWriteShowsOnlyTheFailure)
{
    CompanionBenefitsState state(container, QStringLiteral("coupons"), net.clock);
    settle(state);
    // Compared again after the refusal, where an equal count shows that no account reload was
    // sent.
    const int accountReads = net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"));
    write = FakeResponse::json(409, Json { { "code", 40901 }, { "message", "服务券状态已变化" } });
    CompanionBenefitItem coupon;
    coupon.id = QStringLiteral("c1");
    EXPECT_FALSE(testsupport::runTask(state.cancelRedemption(coupon)));
    // Pending events run first, so a reload queued by the failed write would show in the count
    // below.
    testsupport::drainEvents();
    EXPECT_TRUE(state.state().notice.isEmpty());
    EXPECT_TRUE(state.state().commandFailure);
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account")),
        accountReads);
    // Dismissing clears only the failure shown. The key of the failed intent survives it, as the
    // retry below proves.
    state.dismissError();
    testsupport::drainEvents();
    EXPECT_FALSE(state.state().commandFailure);

    write = FakeResponse::envelope(Json::object());
    EXPECT_TRUE(testsupport::runTask(state.cancelRedemption(coupon)));
    ASSERT_EQ(writes.size(), 2);
    // Both attempts cancel the same coupon, so the second repeats the first one's key although its
    // reply differs.
    EXPECT_EQ(writes.at(0).header("Idempotency-Key"), writes.at(1).header("Idempotency-Key"));
}

// A list page that answers after the user signed out is dropped: the list shows nothing of the earlier account.
TEST_F(CompanionBenefitsStateTest, AReadAnsweredAfterSignOutIsDropped)
{
    // The delay keeps the ledger reply outstanding long enough to sign out between request and
    // answer.
    ledger.withDelay(300);
    CompanionBenefitsState state(container, QStringLiteral("points"), net.clock);
    const std::shared_ptr<PagedStore> list = state.list(QStringLiteral("/benefits/ledger?asset=points"));
    list->start();
    // The request must have reached the server before the sign-out; otherwise the test would cover
    // a read that was never sent.
    testsupport::runUntil([&] {
        return net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/ledger")) == 1;
    });
    container.read(sessionStoreProvider.notifier())->clear();
    // Gives the delayed reply time to arrive. Without this the list would be empty simply because
    // nothing had come yet.
    testsupport::runUntilSettled();
    testsupport::drainEvents();
    EXPECT_EQ(list->count(), 0);
}

// The invitation binding reads this installation through the runner and sends the same id and first-open time
// every time.
TEST_F(CompanionBenefitsStateTest, BindingSendsTheInstallation)
{
    CompanionBenefitsState state(container, QStringLiteral("invite"), net.clock);
    settle(state);
    EXPECT_TRUE(testsupport::runTask(state.bindInviter(QStringLiteral("ABC123"))));
    // The same code is bound twice on purpose: both calls send a request, which allows their
    // installation data to be compared.
    EXPECT_TRUE(testsupport::runTask(state.bindInviter(QStringLiteral("ABC123"))));
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/invitations/bind"));
    EXPECT_EQ(writes.at(0).json->at("code"), "ABC123");
    EXPECT_FALSE(writes.at(0).json->at("installation_id").get<std::string>().empty());
    EXPECT_EQ(writes.at(0).json->at("installation_id"), writes.at(1).json->at("installation_id"));
    EXPECT_EQ(writes.at(0).json->at("first_open_at"), writes.at(1).json->at("first_open_at"));
}

// The page refresh runs once per 500 ms: a second call meanwhile returns at once and loads nothing.
TEST_F(CompanionBenefitsStateTest, RefreshRunsOncePerInterval)
{
    CompanionBenefitsState state(container, QStringLiteral("points"), net.clock);
    settle(state);
    const std::shared_ptr<PagedStore> list = state.list(QStringLiteral("/benefits/ledger?asset=points"));
    list->start();
    testsupport::runUntil([&] { return list->count() == 1; });
    const QString ledgerPath = QStringLiteral("/api/v1/companion/benefits/ledger");
    // Both calls are made before either is waited for, and the second is waited for first, so it
    // has to finish without the first one's result.
    auto first = state.refreshDetails();
    auto second = state.refreshDetails();
    testsupport::runTask(std::move(second));
    testsupport::runTask(std::move(first));
    // The list reloads on its own after the refresh: its request is waited for, then nothing more may come.
    testsupport::runUntil([&] { return net.server.requestCount(QStringLiteral("GET"), ledgerPath) >= 2; });
    testsupport::runUntilSettled();
    // One request from start() and one from the first refresh make 2; a second refresh that got
    // through would make 3.
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), ledgerPath), 2);
    // Exactly 500 ms after the refresh the interval is over, so the next call loads again and
    // brings the total to 3.
    net.clock.advance(std::chrono::milliseconds(500));
    testsupport::runTask(state.refreshDetails());
    testsupport::runUntil([&] { return net.server.requestCount(QStringLiteral("GET"), ledgerPath) >= 3; });
    testsupport::runUntilSettled();
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), ledgerPath), 3);
}

// The current campaign is the first of the first page until the user picks one, which then stays; the switch is
// offered with more than one campaign.
TEST_F(CompanionBenefitsStateTest, TheCampaignFollowsThePick)
{
    CompanionBenefitsState state(container, QStringLiteral("invite"), net.clock);
    // Both parts are needed: a value can still be held while a newer read is loading.
    testsupport::runUntil([&] { return state.state().campaigns.hasValue() && !state.state().campaigns.isLoading(); });
    ASSERT_TRUE(state.currentCampaign());
    EXPECT_EQ(state.currentCampaign()->id, QStringLiteral("k1"));
    EXPECT_TRUE(state.offersCampaignSwitch());

    CompanionBenefitItem spring;
    spring.id = QStringLiteral("k2");
    state.selectCampaign(spring);
    // The new first page holds neither k1 nor k2, so keeping k2 can't be explained by finding it
    // in the list.
    campaigns = FakeResponse::envelope(Json { { "items", Json::array({ { { "id", "k3" } } }) } });
    state.retryCampaigns();
    // The size tells the new reply from the old one: the earlier value had two campaigns, the new
    // one has one.
    testsupport::runUntil([&] {
        return state.state().campaigns.hasValue() && !state.state().campaigns.isLoading()
            && state.state().campaigns.value().items.size() == 1;
    });
    EXPECT_EQ(state.currentCampaign()->id, QStringLiteral("k2"));
    EXPECT_TRUE(state.offersCampaignSwitch()) << "a picked campaign can be switched again";

    // A state without a pick, in the same container, takes k3: the pick belongs to the state it
    // was made on.
    CompanionBenefitsState fresh(container, QStringLiteral("invite"), net.clock);
    testsupport::runUntil([&] { return fresh.state().campaigns.hasValue() && !fresh.state().campaigns.isLoading(); });
    EXPECT_EQ(fresh.currentCampaign()->id, QStringLiteral("k3"));
    EXPECT_FALSE(fresh.offersCampaignSwitch()) << "one campaign without a next page";
}

// The payout accounts show one page at a time; "下一页" pushes its cursor and "上一页" goes back. The rows shown
// are those of the page shown, and only of it.
TEST_F(CompanionBenefitsStateTest, PayoutAccountsPageByCursorStack)
{
    CompanionRecipientsState state(container, true);
    // Returns an empty id while a page is loading, so the waits below can't be met by the page
    // being left.
    const auto shownId = [&state] {
        const auto &page = state.state().page;
        return page.hasValue() && !page.isLoading() ? page.value().items.value(0).id : QString();
    };
    const auto rowIds = [&state] {
        QStringList ids;
        // rows() can be null, which counts as no rows here.
        if (state.rows())
            for (const CompanionBenefitItem &item : pagedItems<CompanionBenefitItem>(*state.rows()))
                ids.append(item.id);
        return ids;
    };
    testsupport::runUntil([&] { return shownId() == QStringLiteral("r1"); });
    EXPECT_FALSE(state.state().hasPrevious);
    EXPECT_EQ(rowIds(), QStringList { QStringLiteral("r1") });
    // Requests the page behind "p2", the cursor that came with r1.
    state.next();
    testsupport::runUntil([&] { return shownId() == QStringLiteral("r2"); });
    EXPECT_TRUE(state.state().hasPrevious);
    EXPECT_EQ(rowIds(), QStringList { QStringLiteral("r2") }) << "a page replaces the rows, never extends them";
    state.next();
    // Checked without waiting: had next() started a load, shownId() would be empty here instead of
    // "r2".
    EXPECT_EQ(shownId(), QStringLiteral("r2")) << "the last page has no next cursor";
    // Going back from the second page reaches the first one, so hasPrevious turns false again.
    state.previous();
    testsupport::runUntil([&] { return shownId() == QStringLiteral("r1"); });
    EXPECT_FALSE(state.state().hasPrevious);
    EXPECT_EQ(rowIds(), QStringList { QStringLiteral("r1") });
}

// The amount parser: digits with at most two decimals, nothing else, and nothing above the cap.
TEST(CompanionWithdrawalAmountTest, ParsesYuanIntoFen)
{
    // One decimal counts as tenths: "100.5" is 100 * 100 + 50 = 10050, while "100.05" is 10005.
    // The cap of 10000000000 yuan is 1'000'000'000'000 fen; that exact amount passes and one fen
    // more is refused. Leading zeros are allowed in any tested length, so the limit is on the
    // value and not on the number of characters. Refused input gives nullopt, never 0.
    const struct {
        const char *text;
        std::optional<qint64> minor;
    } cases[] = {
        { "100", 10000 }, { "100.5", 10050 }, { "100.05", 10005 }, { "0100", 10000 },
        { "10000000000", 1'000'000'000'000 }, { "10000000000.00", 1'000'000'000'000 },
        { "10000000000.01", std::nullopt }, { "000000000000000000000000100", 10000 },
        { "99999999999999999999999", std::nullopt }, { "100.", std::nullopt }, { ".5", std::nullopt },
        { "1,000", std::nullopt }, { "-100", std::nullopt }, { "100.123", std::nullopt }, { " 100", std::nullopt },
        { "１００", std::nullopt }, { "", std::nullopt },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text);
        // Decoded as UTF-8 because one row has full-width digits, which must be refused although
        // they are digits in Unicode.
        EXPECT_EQ(companionWithdrawalMinor(QString::fromUtf8(row.text)), row.minor);
    }
}

// The six conditions and the maximum.
TEST(CompanionWithdrawalAmountTest, EligibilityAndMaximum)
{
    // The base account passes the rules, and the rows below each spoil it in one respect.
    CompanionAccount account;
    account.cashChannelEnabled = true;
    account.availableCashMinor = 123456;
    EXPECT_TRUE(CompanionWithdrawalRules::eligible(AsyncValue<CompanionAccount>::data(account)));
    // 123456 fen is 1234.56 yuan. Rounded down to a whole 100 yuan (10000 fen) that leaves 120000,
    // shown as "1200.00".
    EXPECT_EQ(CompanionWithdrawalRules::maximum(account), 120000);
    EXPECT_EQ(CompanionWithdrawalRules::maximumText(account), QStringLiteral("1200.00"));
    // The earlier account is still held while loading, yet that is not enough: withdrawal waits
    // for the current figures.
    EXPECT_FALSE(CompanionWithdrawalRules::eligible(AsyncValue<CompanionAccount>::loading(
        AsyncValue<CompanionAccount>::data(account))));

    // One change per row, so a refusal can be traced to a single condition. 9999 is one fen short
    // of the smallest amount of 10000, and debts of 1 and -1 are both refused.
    const struct {
        const char *name;
        std::function<void(CompanionAccount &)> change;
    } refusals[] = {
        { "9999", [](CompanionAccount &a) { a.availableCashMinor = 9999; } },
        { "channel", [](CompanionAccount &a) { a.cashChannelEnabled = false; } },
        { "restricted", [](CompanionAccount &a) { a.withdrawalRestricted = true; } },
        { "today", [](CompanionAccount &a) { a.withdrawalUsedToday = true; } },
        { "debt", [](CompanionAccount &a) { a.cashDebtMinor = 1; } },
        { "negative debt", [](CompanionAccount &a) { a.cashDebtMinor = -1; } },
    };
    for (const auto &row : refusals) {
        SCOPED_TRACE(row.name);
        // Works on a copy, so the changes of one row don't carry over to the next.
        CompanionAccount changed = account;
        row.change(changed);
        EXPECT_FALSE(CompanionWithdrawalRules::eligible(AsyncValue<CompanionAccount>::data(changed)));
    }
    // A debt closes withdrawal with its notice; a negative one closes it without any.
    CompanionAccount indebted = account;
    indebted.cashDebtMinor = 500;
    // The flag changes only the wording of the debt notice: false gives "不可提现" and true "不可申请提现".
    EXPECT_EQ(CompanionWithdrawalRules::notices(indebted, false), QStringList { QStringLiteral("存在待抵扣款项，暂不可提现。") });
    EXPECT_EQ(CompanionWithdrawalRules::notices(indebted, true), QStringList { QStringLiteral("存在待抵扣款项，暂不可申请提现。") });
    indebted.cashDebtMinor = -500;
    EXPECT_TRUE(CompanionWithdrawalRules::notices(indebted, false).isEmpty());
    CompanionAccount closed = account;
    closed.cashChannelEnabled = false;
    closed.withdrawalUsedToday = true;
    // Several reasons give several notices in a fixed order, the closed channel before today's
    // use.
    EXPECT_EQ(CompanionWithdrawalRules::notices(closed, false),
        (QStringList { QStringLiteral("提现渠道尚未开放，已有余额和明细可查询。"), QStringLiteral("今日已申请提现，请明日再试。") }));

    // Less than 10000 fen rounds down to 0.
    account.availableCashMinor = 9999;
    EXPECT_EQ(CompanionWithdrawalRules::maximum(account), 0);
    // A negative balance also shows as "0.00", not as a negative maximum.
    account.availableCashMinor = -500;
    EXPECT_EQ(CompanionWithdrawalRules::maximumText(account), QStringLiteral("0.00"));
}

// Submitting checks the payout account first, then the amount, and sends the fen amount with the account's
// version; a second press while it runs sends nothing.
TEST_F(CompanionBenefitsStateTest, WithdrawalValidatesThenSendsOnce)
{
    // Set before the state is built, so its account read gets 20000 fen, which is 200.00 yuan.
    account = FakeResponse::envelope(benefitsAccount(20000));
    CompanionWithdrawalState state(container);
    testsupport::runUntil([&state] { return state.state().account.hasValue() && !state.state().account.isLoading(); });
    ASSERT_TRUE(state.state().ready());

    // The amount is already valid, so the refusal can only come from the missing payout account.
    state.setAmount(QStringLiteral("200"));
    EXPECT_FALSE(testsupport::runTask(state.submit()));
    EXPECT_EQ(state.state().error, CompanionWithdrawalState::kChooseRecipient);
    CompanionBenefitItem pending;
    pending.id = QStringLiteral("r0");
    // A chosen account that is not "verified" gives the same error as none at all.
    pending.status = QStringLiteral("pending");
    state.setRecipient(pending);
    EXPECT_FALSE(testsupport::runTask(state.submit()));
    EXPECT_EQ(state.state().error, CompanionWithdrawalState::kChooseRecipient);

    CompanionBenefitItem verified;
    verified.id = QStringLiteral("r1");
    verified.status = QStringLiteral("verified");
    state.setRecipient(verified);
    // Each text fails in its own way: 150 is no multiple of 100, 99.99 is below 100, 300 exceeds
    // the 200 available, and abc is no number. The recipient is valid by now, so the amount check
    // is reached.
    for (const char *text : { "150", "99.99", "300", "abc" }) {
        SCOPED_TRACE(text);
        state.setAmount(QString::fromLatin1(text));
        EXPECT_FALSE(testsupport::runTask(state.submit()));
        EXPECT_EQ(state.state().error, CompanionWithdrawalState::kBadAmount);
    }
    // None of the six refused submissions reached the server.
    EXPECT_TRUE(writes.isEmpty());

    // Spaces around the amount are accepted here, although companionWithdrawalMinor() refuses "
    // 100". Setting a new amount also clears the previous error.
    state.setAmount(QStringLiteral(" 200.00 "));
    EXPECT_TRUE(state.state().error.isEmpty());
    // Both submissions start before either is waited for. The second returns false because the
    // first is still running, and the first alone sends the request.
    auto first = state.submit();
    auto second = state.submit();
    EXPECT_FALSE(testsupport::runTask(std::move(second)));
    EXPECT_TRUE(testsupport::runTask(std::move(first)));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/withdrawals"));
    EXPECT_EQ(writes.at(0).json->at("amount_minor"), 20000);
    EXPECT_EQ(writes.at(0).json->at("recipient_id"), "r1");
    // The 7 comes from the account reply, so the server can tell which state of the account the
    // request was based on.
    EXPECT_EQ(writes.at(0).json->at("expected_version"), 7);
    EXPECT_TRUE(state.state().submitted);
}

// Filling the maximum writes the yuan text of the largest multiple of 100 yuan.
TEST_F(CompanionBenefitsStateTest, FillsTheWithdrawableMaximum)
{
    account = FakeResponse::envelope(benefitsAccount(123456));
    CompanionWithdrawalState state(container);
    testsupport::runUntil([&state] { return state.state().account.hasValue() && !state.state().account.isLoading(); });
    // Needs the loaded account: 123456 fen rounds down to 120000, which is written into the amount
    // as text the user could have typed.
    state.fillMaximum();
    EXPECT_EQ(state.state().amount, QStringLiteral("1200.00"));
}

} // namespace
