/*
 * Runs the restore, subscription and interval pages on a real purchase controller, with a disabled
 * purchase channel, an in-memory journal and a fake server behind it. A test first arranges the
 * server's status and the journal, then calls build, which wires the controller and starts its
 * first reads, and then shows a page and compares its texts, buttons and rows. The order matters:
 * what the controller finds at start decides what the page offers. Links are checked by giving the
 * page a scripted navigator and reading the routes pushed on it.
 */
#include "api/client/network_client_fixture.h"
#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "components/membership/membership_navigation_row.h"
#include "pages/membership/membership_restore_page.h"
#include "pages/membership/membership_subscription_pages.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_journal.h"
#include "stores/membership/current_user_membership_store.h"
#include "support/fake_clock.h"
#include "support/qtimer_range_clock.h"
#include "support/run_task.h"
#include "support/scripted_page_navigation.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kRestorePagesStatusPath = QStringLiteral("/api/v1/me/membership");
const QString kRestorePagesBase = QStringLiteral("https://api.example.com/api/v1");

// The trial and auto-renew flags are fixed to false; the arguments cover what the tests vary,
// which is the channel, the state and the period.
Json restorePagesSource(const char *orderId, const char *channel, const char *state, const char *start, const char *end)
{
    return Json { { "order_id", orderId }, { "channel", channel }, { "trial", false }, { "auto_renew", false },
        { "source_state", state }, { "start", start }, { "end", end } };
}

// The server time of 10 May lies inside the current interval from 1 May to 1 June, and the one
// source covers the same period. Tests start from this active member and overwrite single fields.
Json restorePagesStatus()
{
    return Json { { "entitlement_revision", "rev-1" }, { "server_time", "2024-05-10T00:00:00Z" }, { "active_now", true },
        { "purchase_eligible", false }, { "purchase_reason", "display_only" },
        { "current_contiguous_interval", Json { { "start", "2024-05-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" } } },
        { "future_intervals", Json::array() },
        { "sources", Json::array({ restorePagesSource("o-1", "wechat_app", "current", "2024-05-01T00:00:00Z",
                         "2024-06-01T00:00:00Z") }) } };
}

// A session's purchase controller on this desktop (the disabled channel) over a fake server.
struct RestorePagesFixture : ::testing::Test {
    testsupport::NetworkClientFixture net;
    testsupport::FakeClock fakeClock;
    // Wraps fakeClock by reference, so fakeClock has to be declared before it.
    testsupport::QTimerRangeClock clock { fakeClock };
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();
    // Uses the same user and base address as scope below. A record written under this scope is the
    // one the coordinator looks up, so the two must change together.
    PurchaseJournalScope journalScope = PurchaseJournalScope::forSession(QStringLiteral("u1"), kRestorePagesBase);
    PurchaseSessionScope scope { SessionIdentity { 1, QStringLiteral("u1") }, QStringLiteral("prod"), kRestorePagesBase,
        QStringLiteral("prod") };
    std::shared_ptr<MembershipPurchaseRepository> repository;
    std::shared_ptr<CurrentUserMembershipStore> store;
    std::shared_ptr<MembershipPurchaseController> controller;
    // Each status request is answered with the value held at that moment, so a test can edit this
    // before build.
    Json status = restorePagesStatus();
    // Owns the pages shown by a test, so that the destructor can remove them before the
    // controller.
    std::vector<std::unique_ptr<QWidget>> pages;

    RestorePagesFixture()
    {
        net.server.on(QStringLiteral("GET"), kRestorePagesStatusPath,
            [this](const RecordedRequest &) { return FakeResponse::envelope(status); });
        // Queries, restore, management and support are switched on while sales are off. When a
        // test finds management unavailable, the catalog's own switch is therefore not the cause.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/membership/catalog"), [](const RecordedRequest &) {
            return FakeResponse::envelope(Json { { "catalog_revision", "cat-1" }, { "benefits_version", "b1" },
                { "sales_enabled", false }, { "query_enabled", true }, { "restore_enabled", true }, { "manage_enabled", true },
                { "support_enabled", true }, { "trial_enabled", false },
                { "plans", Json::array({ Json { { "code", "membership_month" }, { "months", 1 }, { "sellable", false } } }) },
                { "legal_versions", Json { { "terms", "t-3" }, { "privacy", "p-2" } } } });
        });
        repository = std::make_shared<NetworkMembershipPurchaseRepository>(net.client());
    }

    ~RestorePagesFixture() override
    {
        // Teardown runs from the user side inwards: pages, then the controller they use, then the
        // store the controller reads, then the open requests. The null checks cover a test that
        // never called build.
        pages.clear();
        if (controller)
            controller->dispose();
        if (store)
            store->dispose();
        net.endRequests();
    }

    void build(bool signedIn = true)
    {
        // The loader captures this copy of the shared pointer, so it keeps the repository alive
        // without going through the fixture.
        std::shared_ptr<MembershipPurchaseRepository> reads = repository;
        store = std::make_shared<CurrentUserMembershipStore>(
            [] { return true; }, [reads] { return reads->loadMembership(); }, clock);
        // Returns the fixture's scope as it is at the time of the call. The coordinator and the
        // controller share it, so they agree on the current session.
        const auto currentScope = [this] { return scope; };
        PurchaseCoordinator::Dependencies coordinated { std::make_shared<DisabledPurchaseChannelAdapter>(),
            std::make_shared<SecurePurchaseJournal>(secureStore), repository, journalScope, scope, currentScope,
            [] { return QStringLiteral("op-new"); }, [] { return false; } };
        MembershipPurchaseController::Dependencies dependencies;
        dependencies.signedIn = signedIn;
        // Both dependency structs are moved from, here and in the controller's construction below,
        // so nothing may read them afterwards.
        dependencies.coordinator = std::make_unique<PurchaseCoordinator>(std::move(coordinated), clock);
        dependencies.currentScope = currentScope;
        dependencies.newOperationId = [] { return QStringLiteral("op-new"); };
        dependencies.purchaseEnabled = [] { return false; };
        dependencies.platform = MembershipPlatform::windows;
        dependencies.repository = repository;
        dependencies.scope = scope;
        dependencies.membershipStore = store;
        controller = std::make_shared<MembershipPurchaseController>(std::move(dependencies), clock);
        // Starts the first reads without waiting for their result. Errors are dropped here because
        // a test may make the status read fail on purpose and then checks what the page says about
        // it.
        fireAndForget(controller->initializeOriginal(), [](std::exception_ptr) {});
        testsupport::runUntilSettled();
    }

    // A restore the journal holds at stage, and the server's record of it (by default still without a result).
    void journalRestore(const char *stage = "restore_registering",
        Json operation = Json { { "state", "processing" }, { "operation_id", "op-r" }, { "kind", "restore_apple" } })
    {
        // The fields after the stage stay empty. The command carries the id op-r, which must match
        // operation_id in the server's answer.
        PurchaseJournalRecord record { journalScope,
            PurchaseCommand(QStringLiteral("op-r"), Json { { "kind", "restore_apple" } }), QString::fromLatin1(stage), {}, {},
            {}, {}, {}, {}, {} };
        // Written in the record's own JSON form under the key for journalScope, so the coordinator
        // loads it as if an earlier run had left it. This has to happen before build.
        secureStore->setValue(purchaseJournalStorageKey(journalScope), QString::fromStdString(record.toJson().dump()));
        // Answers by prefix, so the operation id in the path does not matter to the server. The
        // tests can still count requests for one full path.
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/me/membership-operations/"),
            testsupport::always(FakeResponse::envelope(std::move(operation))));
    }

    template<class Page> Page *show(Page *page)
    {
        // Takes ownership before anything else can fail. The returned pointer stays valid until
        // the fixture is destroyed, so tests must not delete it.
        pages.emplace_back(page);
        page->resize(440, 844);
        page->show();
        testsupport::runUntilSettled();
        return page;
    }

    // Initialization reads the status as well, so tests compare this count before and after a step
    // rather than with a fixed number.
    [[nodiscard]] int statusReads() const { return net.server.requestCount(QStringLiteral("GET"), kRestorePagesStatusPath); }
};

using RestorePurchasesPageTest = RestorePagesFixture;
using SubscriptionManagementPageTest = RestorePagesFixture;
using MembershipIntervalsPageTest = RestorePagesFixture;

TEST_F(RestorePurchasesPageTest, OnTheDesktopShowsTheWindowsNoticeInPlaceOfTheButton)
{
    build();
    auto *page = show(new RestorePurchasesPage(controller, [] { return std::optional(QStringLiteral("CoBo 号 10001")); }));
    EXPECT_TRUE(page->shows(QStringLiteral("请在 iOS 设备恢复 Apple 购买\nWindows 尚未接入 Apple 购买或订阅管理。请在 iOS 设备登录原 "
                                           "MaroVane 账号，并使用购买时的 Apple 商店账号；历史记录与购买帮助仍可查看。")));
    EXPECT_TRUE(page->shows(
        QStringLiteral("当前 MaroVane 账号：CoBo 号 10001\n恢复只回到原绑定账号，不会把同一笔购买转移给其他 MaroVane 账号。")));
    // Goes through several labels for restoring and checking, so a button that is present but in
    // another state is caught too.
    for (const char *label : { "恢复已购权益", "恢复功能尚未接入", "恢复条件待核对", "核对原恢复结果", "核对支付结果" })
        EXPECT_EQ(page->button(QString::fromUtf8(label)), nullptr) << label;
    ASSERT_NE(page->row(QStringLiteral("没有找到？查看购买帮助")), nullptr);
    testsupport::ScriptedPageNavigation navigation;
    testsupport::ScriptedRouteNavigator stack;
    navigation.navigator = &stack;
    page->setNavigation(&navigation, {}, {});
    // A reference to the navigator's list, so it shows the routes pushed after this line. They are
    // expected in the order in which the rows were activated.
    const QStringList &opened = stack.pushed;
    page->row(QStringLiteral("没有找到？查看购买帮助"))->activate();
    page->row(QStringLiteral("购买记录与进度"))->activate();
    EXPECT_EQ(opened, (QStringList { QStringLiteral("/membership/help"), QStringLiteral("/membership/orders") }));
}

TEST_F(RestorePurchasesPageTest, SignedOutAsksForTheOriginalAccount)
{
    // The session is signed out and the account label is empty, so the notice must ask for a login
    // without naming an account.
    build(false);
    auto *page = show(new RestorePurchasesPage(controller, [] { return std::optional<QString>(); }));
    EXPECT_TRUE(page->shows(
        QStringLiteral("请先登录原 MaroVane 账号\n恢复只回到原绑定账号，不会把同一笔购买转移给其他 MaroVane 账号。")));
}

TEST_F(RestorePurchasesPageTest, APendingRestoreInTheJournalOffersToReadItAgain)
{
    // Comes before build because the controller reads the journal during initialization; a record
    // written later would not be part of that first read.
    journalRestore();
    build();
    auto *page = show(new RestorePurchasesPage(controller, [] { return std::optional(QStringLiteral("CoBo 号 10001")); }));
    testsupport::runUntil([&] { return page->button(QStringLiteral("核对原恢复结果")) != nullptr; });
    EXPECT_EQ(page->button(QStringLiteral("核对原恢复结果"))->property("nuvoButton").toString(), QStringLiteral("outlined"));
    EXPECT_TRUE(page->shows(QStringLiteral("原恢复操作缺少核验结果，请稍后查询原操作或查看购买帮助。")));
    // The button can be present before it is enabled, and a click in between would be lost.
    testsupport::runUntil([&] { return page->button(QStringLiteral("核对原恢复结果"))->isEnabled(); });
    const QString operation = QStringLiteral("/api/v1/me/membership-operations/op-r");
    // Initialization may have asked for this operation already, so the click has to raise the
    // count above its present value.
    const int before = net.server.requestCount(QStringLiteral("GET"), operation);
    page->button(QStringLiteral("核对原恢复结果"))->click();
    testsupport::runUntil([&] { return net.server.requestCount(QStringLiteral("GET"), operation) > before; });
}

TEST_F(RestorePurchasesPageTest, AResultWithAnOwnershipConflictLeadsToTheAccountPage)
{
    // One purchase was received and processed, none is active or expired, and one is in conflict.
    // The operation itself succeeded, so the page has to take the conflict from the counts and not
    // from the state.
    const Json result { { "operation_id", "op-r" }, { "state", "succeeded" }, { "system_complete", true },
        { "received_count", 1 }, { "processed_count", 1 }, { "active_count", 0 }, { "expired_count", 0 },
        { "conflict_count", 1 }, { "error_count", 0 } };
    journalRestore("restore_enumerated",
        Json { { "state", "succeeded" }, { "operation_id", "op-r" }, { "kind", "restore_apple" }, { "result", result } });
    build();
    auto *page = show(new RestorePurchasesPage(controller, [] { return std::optional(QStringLiteral("CoBo 号 10001")); }));
    testsupport::runUntil([&] { return page->button(QStringLiteral("前往账号与安全")) != nullptr; });
    EXPECT_TRUE(page->shows(QStringLiteral(
        "购买归属不匹配\n这笔购买与当前 CoBo 账号不匹配，请核对原购买账号。购买归属不会转移到当前账号。")));
    // The search text ends in a line break, so it matches the heading of a notice. The account
    // check must be shown exactly once.
    EXPECT_EQ(page->shownTexts().filter(QStringLiteral("核对 MaroVane 账号\n")).size(), 1);
    testsupport::ScriptedPageNavigation navigation;
    testsupport::ScriptedRouteNavigator stack;
    navigation.navigator = &stack;
    page->setNavigation(&navigation, {}, {});
    const QStringList &opened = stack.pushed;
    page->button(QStringLiteral("前往账号与安全"))->click();
    EXPECT_EQ(opened, QStringList { QStringLiteral("/mine/security") });
}

TEST_F(SubscriptionManagementPageTest, OnTheDesktopShowsTheNoticeWithoutManagementOrEulaAndStillRefreshes)
{
    // Replaces the default source with an expired App Store one, so the service entries depend on
    // the source's channel and not on its still being valid.
    status["sources"] = Json::array(
        { restorePagesSource("o-9", "apple_iap", "expired", "2024-01-01T00:00:00Z", "2024-02-01T00:00:00Z") });
    // The pending product is not among the catalog's plans and its start time is null. The page
    // must say that both are still to be synchronized instead of showing a raw id or an empty
    // value.
    status["apple_subscription"] = Json { { "auto_renew", false }, { "billing_state", "billing_retry" },
        { "pending_product_id", "membership_week" }, { "pending_effective_at", nullptr } };
    build();
    auto *page = show(new SubscriptionManagementPage(controller));
    testsupport::runUntil([&] { return page->shows(QStringLiteral("自动续订 已关闭；当前权益按有效时段使用")); });
    EXPECT_TRUE(page->shows(QStringLiteral("本应用尚未接入本设备的 Apple 订阅管理\n可在 Windows 版 Apple Music 或 Apple TV 的账户设置中管理订阅。"
                                           "本应用未接入该系统操作；完成后返回同步状态。")));
    // The management button is looked for under both of its labels, the usable one and the
    // unavailable one, since neither may appear here.
    EXPECT_EQ(page->button(QStringLiteral("打开 Apple 订阅管理")), nullptr);
    EXPECT_EQ(page->button(QStringLiteral("系统管理暂不可用，请按手动指引操作")), nullptr);
    EXPECT_EQ(page->row(QStringLiteral("Apple 标准使用条款（EULA）")), nullptr);
    EXPECT_TRUE(page->shows(QStringLiteral("续订付款需要处理\n请核对 Apple 付款设置后重新同步。Apple 来源与其他渠道的会员分别计算，"
                                           "不切换渠道重复购买；有效期以已核验时段为准。")));
    EXPECT_TRUE(page->shows(QStringLiteral("已申请更换订阅周期\n待生效周期：待同步\n实际生效时间：待同步")));
    EXPECT_TRUE(controller->availability().showAppleServiceEntries()) << "an expired App Store source still counts";
    EXPECT_FALSE(controller->availability().canManage());

    const int before = statusReads();
    testsupport::runUntil([&] { return page->button(QStringLiteral("重新同步订阅状态"))->isEnabled(); });
    // Synchronizing does not depend on management being available, so the click must still lead to
    // a new status read.
    page->button(QStringLiteral("重新同步订阅状态"))->click();
    testsupport::runUntil([&] { return statusReads() > before; });
}

TEST_F(SubscriptionManagementPageTest, ManagementIsOffOnTheDesktopAndWechatSourcesBringNoAppStoreEntries)
{
    build();
    // The refresh is run to its end, so the availability checks below judge a status that has been
    // read and not a missing one.
    testsupport::runTask(controller->reads().refresh());
    ASSERT_NE(controller->availability().membership(), nullptr);
    EXPECT_FALSE(controller->availability().showAppleServiceEntries());
    // Counts requests to all paths, so a management attempt that asks some other endpoint would be
    // noticed as well.
    const int before = int(net.server.requests().size());
    testsupport::runTask(controller->actions().manage());
    EXPECT_EQ(int(net.server.requests().size()), before) << "nothing is asked for";
}

TEST_F(MembershipIntervalsPageTest, TwoFutureIntervalsShowTwoCardsAndOneGapNotice)
{
    // The current interval ends on 1 June, so there are two gaps: June before the July interval,
    // and August before the September one. The page must still show the gap notice once.
    status["future_intervals"] = Json::array({ Json { { "start", "2024-07-01T00:00:00Z" }, { "end", "2024-08-01T00:00:00Z" } },
        Json { { "start", "2024-09-01T00:00:00Z" }, { "end", "2024-10-01T00:00:00Z" } } });
    build();
    auto *page = show(new MembershipIntervalsPage(controller));
    testsupport::runUntil([&] { return page->shows(QStringLiteral("当前会员仍有效")); });
    // count compares whole texts and finds one per future card, while filter below also matches
    // part of a text, because the gap notice may carry more words.
    EXPECT_EQ(page->shownTexts().count(QStringLiteral("另一段已购会员 · 尚未开始")), 2);
    EXPECT_EQ(page->shownTexts().filter(QStringLiteral("已购时段之间存在空档")).size(), 1);
    EXPECT_TRUE(page->shows(QStringLiteral("微信支付 · 会员购买")));
    testsupport::ScriptedPageNavigation navigation;
    testsupport::ScriptedRouteNavigator stack;
    navigation.navigator = &stack;
    page->setNavigation(&navigation, {}, {});
    const QStringList &opened = stack.pushed;
    page->row(QStringLiteral("微信支付 · 会员购买"))->activate();
    // The row stands for the source o-1, so its order id has to end up in the route.
    EXPECT_EQ(opened, QStringList { QStringLiteral("/membership/orders/o-1") });
}

TEST_F(MembershipIntervalsPageTest, WithoutAStatusNeverReadsAsExpired)
{
    // Takes the place of the fixture's handler and must be set before build, so that the very
    // first status read already fails.
    net.server.on(QStringLiteral("GET"), kRestorePagesStatusPath, [](const RecordedRequest &) {
        return FakeResponse::json(500, Json { { "code", 50001 }, { "message", "忙" } });
    });
    build();
    auto *page = show(new MembershipIntervalsPage(controller));
    // Waits until the failed read is over, so the page is judged on its final notice and not on
    // what it shows while refreshing.
    testsupport::runUntil([&] { return !controller->context().refreshing; });
    EXPECT_TRUE(page->shows(QStringLiteral("暂时无法确认会员时段\n尚未读取到可信状态；不按未知状态判断会员已到期。")));
    // A status that could not be read is not the same as a status without intervals, so the text
    // for having no membership must stay away.
    EXPECT_FALSE(page->shows(QStringLiteral("当前没有有效会员时段")));
}

} // namespace
