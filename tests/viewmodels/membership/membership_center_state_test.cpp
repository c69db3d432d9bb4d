/*
 * Checks the state behind the membership center screen against a scripted server, an in-memory
 * store and a recording page stack. The fixture registers the server's answers, signs a user in
 * and builds the state from a container with overridden providers. Tests then refresh, choose a
 * plan or open the checkout, and read the result from the state, the pushed paths and the reported
 * problems. A journal entry has to be stored before the build, and a test that builds repeatedly
 * must drop the state, then the container, then the handlers before the next round.
 */
#include "viewmodels/membership/membership_center_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "async/fire_and_forget.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "services/payment/purchase_journal.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "support/run_task.h"
#include "support/scripted_page_navigation.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

const QString kCenterStatusPath = QStringLiteral("/api/v1/me/membership-status");
const QString kCenterCatalogPath = QStringLiteral("/api/v1/membership/catalog");
const QString kCenterPricesPath = QStringLiteral("/api/v1/membership/display-catalog");

// The answer says not eligible and display only, yet the web tests below still expect an enabled
// checkout with it. They therefore show that this flag alone does not close the button.
Json centerStatus()
{
    return Json { { "entitlement_revision", "rev-1" }, { "server_time", "2026-12-01T08:00:00Z" },
        { "active_now", false }, { "purchase_eligible", false }, { "purchase_reason", "display_only" },
        { "display_environment", "production" }, { "future_intervals", Json::array() }, { "sources", Json::array() } };
}

// Sales are off and the plan list is empty here, so the three plans the tests see do not come from
// this answer. The query switch is the one value that varies, because the purchase records row
// depends on it.
Json centerPurchaseCatalog(bool queryEnabled)
{
    return Json { { "catalog_revision", "cat-1" }, { "benefits_version", "b1" }, { "sales_enabled", false },
        { "query_enabled", queryEnabled }, { "restore_enabled", false }, { "manage_enabled", false },
        { "support_enabled", true }, { "trial_enabled", false }, { "plans", Json::array() },
        { "legal_versions", Json::object() } };
}

// The display prices: the month at monthUnits, no quarter price, the year at 168.00.
Json centerPrices(qint64 monthUnits, const char *revision = "display-1")
{
    // Amounts are in minor units: 1800 with CNY is shown as "CNY 18.00". The quarter below leaves
    // the price key out altogether, which gives a plan without a price. The revision is a separate
    // argument so that a test can change it while the amounts stay the same.
    const auto price = [](qint64 units) { return Json { { "minor_units", units }, { "currency", "CNY" } }; };
    return Json { { "catalog_revision", revision },
        { "plans",
            Json::array({ Json { { "code", "membership_month" }, { "months", 1 }, { "price", price(monthUnits) } },
                Json { { "code", "membership_quarter" }, { "months", 3 } },
                Json { { "code", "membership_year" }, { "months", 12 }, { "price", price(16800) } } }) } };
}

struct MembershipCenterFixture : ::testing::Test {
    testsupport::NetworkClientFixture net;
    testsupport::FakeClock clock;
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<ProviderContainer> container;
    // The screen the center opens the checkout from: shown, with a stack that records each push.
    QWidget screen;
    testsupport::ScriptedRouteNavigator stack;
    testsupport::ScriptedPageNavigation navigation;
    // An alias into the navigator's own list, not a copy: clearing it between steps also clears
    // what the navigator has recorded.
    QStringList &pushed = stack.pushed;
    std::unique_ptr<MembershipCenterState> center;
    QStringList problems;

    // An operation the journal of u1 still holds from an earlier run.
    void journalHolds(const Json &payload, const QString &stage, std::optional<QString> orderId)
    {
        // The scope joins the user and the API base URL, and the storage key is derived from it.
        // Both must match the session that build() signs in, or the new controller would look
        // under another key and find nothing.
        const PurchaseJournalScope scope
            = PurchaseJournalScope::forSession(QStringLiteral("u1"), AppConfig::current().apiBaseUrl());
        PurchaseJournalRecord record { scope, PurchaseCommand(QStringLiteral("op-1"), payload), stage,
            std::move(orderId), {}, {}, {}, {}, {}, {} };
        // Written straight into the secure store, past the journal class, as an earlier run would
        // have left it. Call this before build(), which hands the same store to the journal.
        secureStore->setValue(purchaseJournalStorageKey(scope), QString::fromStdString(record.toJson().dump()));
    }

    // Defaults to the desktop, where the checkout stays closed; pass web to get one that can open.
    // Handlers are registered before the state exists, so a read it starts on its own already has
    // an answer.
    void build(MembershipPlatform platform = MembershipPlatform::windows, bool benefitsEntry = true)
    {
        net.server.on(QStringLiteral("GET"), kCenterStatusPath, FakeResponse::envelope(centerStatus()));
        net.server.on(QStringLiteral("GET"), kCenterCatalogPath, FakeResponse::envelope(centerPurchaseCatalog(true)));
        net.server.on(QStringLiteral("GET"), kCenterPricesPath, FakeResponse::envelope(centerPrices(1800)));
        std::shared_ptr<PurchaseJournal> journal = std::make_shared<SecurePurchaseJournal>(secureStore);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipClockProvider.overrideWithValue(&clock),
            membershipPurchaseJournalProvider.overrideWithValue(journal),
            membershipPlatformProvider.overrideWithValue(platform),
            membershipBenefitsEntryEnabledProvider.overrideWithValue(benefitsEntry),
        });
        // The session lives in the container, so signing in has to wait for it. It comes before
        // the state is built, so that the state starts out with u1 and the journal scope of u1.
        signIn(QStringLiteral("u1"));
        center = std::make_unique<MembershipCenterState>(*container);
        navigation.navigator = &stack;
        // Problems are collected instead of shown, and the callback finishes at once, so
        // openCheckout() never waits for a user to dismiss a message.
        center->setCheckoutNavigation(&navigation, &screen, [this](QString problem) -> QCoro::Task<void> {
            problems.append(problem);
            co_return;
        });
    }

    // The state holds on to the container it was built from, so it goes first. Requests are ended
    // last, when neither can start another one.
    ~MembershipCenterFixture() override
    {
        center.reset();
        container.reset();
        net.endRequests();
    }

    // Needs a container. Calling it again while the state is alive acts as an account switch,
    // which is how the u2 test uses it.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = userId });
    }

    // Waits for the refresh itself and then for the work it set off, so that a test can read the
    // state right after.
    void refresh()
    {
        testsupport::runTask(center->refresh());
        testsupport::runUntilSettled();
    }

    // Puts label, price and selection into one string per plan, so a single comparison covers them
    // together. A selected month at 1800 gives "月订阅 CNY 18.00 *", and an unselected quarter
    // without a price gives "季订阅 -".
    [[nodiscard]] QStringList planTexts() const
    {
        QStringList texts;
        for (const MembershipCenterPlan &plan : center->state().plans)
            texts.append(plan.label + u' '
                + (plan.price ? MembershipDisplayCatalogStore::priceText(*plan.price) : QStringLiteral("-"))
                + (plan.selected ? QStringLiteral(" *") : QString()));
        return texts;
    }

    // A running count, so tests compare it before and after a step and not with a fixed number.
    [[nodiscard]] int priceReads() const { return net.server.requestCount(QStringLiteral("GET"), kCenterPricesPath); }
};

TEST_F(MembershipCenterFixture, OnTheDesktopPlansCanBeChosenButTheCheckoutStaysClosed)
{
    build();
    // The plans are there before any refresh; what the server adds is their prices.
    EXPECT_EQ(center->state().plans.size(), 3);
    EXPECT_FALSE(center->state().plans[0].price.has_value()) << "nothing read yet";
    refresh();
    EXPECT_EQ(planTexts(),
        (QStringList {
            QStringLiteral("月订阅 CNY 18.00 *"), QStringLiteral("季订阅 -"), QStringLiteral("年订阅 CNY 168.00") }));
    EXPECT_TRUE(center->state().status.has_value());
    EXPECT_FALSE(center->state().progressRow.has_value());
    EXPECT_EQ(center->state().checkoutLabel, QStringLiteral("前往购买确认"));
    EXPECT_FALSE(center->state().checkoutEnabled);
    EXPECT_FALSE(center->state().purchaseEntryNotice);

    center->selectPlan(QStringLiteral("membership_year"));
    EXPECT_EQ(planTexts().last(), QStringLiteral("年订阅 CNY 168.00 *"));
    for (const MembershipCenterPlan &plan : center->state().plans)
        EXPECT_TRUE(plan.enabled) << plan.code.toStdString();
    EXPECT_FALSE(center->state().checkoutEnabled) << "the year has a price, but this desktop has no checkout";

    const int reads = priceReads();
    // Called although the button is disabled, to show that the method itself refuses: no price
    // read, no page, no message, and the opening flag is down afterwards.
    testsupport::runTask(center->openCheckout());
    EXPECT_EQ(priceReads(), reads) << "no re-check starts";
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_FALSE(center->state().opening);
}

TEST_F(MembershipCenterFixture, PurchaseRecordsNeedAPurchaseCatalogThatAllowsQueries)
{
    struct Case {
        const char *name;
        std::optional<bool> queryEnabled; // none: the catalog cannot be read
        bool ordersRow;
    };
    for (const Case &c :
        { Case { "unreadable", std::nullopt, false }, Case { "closed", false, false }, Case { "open", true, true } }) {
        SCOPED_TRACE(c.name);
        build();
        EXPECT_FALSE(center->state().ordersRow) << "no catalog read yet";
        // Replaces the answer build() registered, which allows queries. It has to happen before
        // the refresh, since that is the read the row is judged by.
        net.server.on(QStringLiteral("GET"), kCenterCatalogPath,
            c.queryEnabled ? FakeResponse::envelope(centerPurchaseCatalog(*c.queryEnabled))
                           : FakeResponse::json(500, Json { { "code", 50000 }, { "message", "down" } }));
        refresh();
        EXPECT_EQ(center->state().ordersRow, c.ordersRow);
        center.reset();
        container.reset();
        net.server.clearHandlers();
    }
}

// What the journal still holds leads back to it: a restore wins over the row of the original purchase.
TEST_F(MembershipCenterFixture, AHeldOperationGivesTheRowThatLeadsBackToIt)
{
    struct Case {
        const char *name;
        Json payload;
        QString stage;
        QString title;
        QString path;
    };
    const QList<Case> cases {
        { "restore", Json { { "kind", "restore_apple" } }, QStringLiteral("restore_requested"),
            QStringLiteral("有一项恢复购买待核对"), QStringLiteral("/membership/restore") },
        { "purchase", Json { { "product_id", "membership_month" } }, QStringLiteral("launch_requested"),
            QStringLiteral("核对原购买进度"), QStringLiteral("/membership/purchase-progress/o-1") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases carry the order o-1. The purchase puts it into its path, while the restore
        // leads to its own page in spite of it.
        journalHolds(c.payload, c.stage, QStringLiteral("o-1"));
        build();
        // No refresh is asked for: the row appears once the journal has been read, which takes a
        // few turns of the event loop.
        testsupport::runUntil([&] { return center->state().progressRow.has_value(); });
        EXPECT_EQ(center->state().progressRow->title, c.title);
        EXPECT_EQ(center->state().progressRow->path, c.path);
        for (const MembershipCenterPlan &plan : center->state().plans)
            EXPECT_FALSE(plan.enabled) << "no plan changes while an operation is unresolved";
        center.reset();
        container.reset();
        net.server.clearHandlers();
        // A fresh store for the next case, so that nothing held by this one can carry over.
        secureStore = std::make_shared<InMemorySecureStore>();
    }
}

TEST_F(MembershipCenterFixture, TheBenefitRowsFollowTheEntrySwitch)
{
    for (const bool entry : { true, false }) {
        SCOPED_TRACE(entry);
        build(MembershipPlatform::windows, entry);
        EXPECT_EQ(center->state().benefitRows, entry);
        center.reset();
        container.reset();
        net.server.clearHandlers();
    }
}

TEST_F(MembershipCenterFixture, AnotherAccountGivesAnotherControllerWithTheFirstPlan)
{
    build();
    refresh();
    // Moves the choice off the first plan, so that finding the first one selected after the switch
    // proves the choice of u1 was dropped.
    center->selectPlan(QStringLiteral("membership_year"));
    const auto first = center->controller();
    const quint64 generation = center->controllerGeneration();
    signIn(QStringLiteral("u2"));
    testsupport::runUntilSettled();
    EXPECT_NE(center->controller(), first);
    EXPECT_GT(center->controllerGeneration(), generation);
    EXPECT_TRUE(center->state().plans[0].selected);
}

// Where a checkout can open (the web), the price is read again first and must still be the one shown.
TEST_F(MembershipCenterFixture, OpeningTheCheckoutReadsThePriceAgain)
{
    build(MembershipPlatform::web);
    refresh();
    ASSERT_TRUE(center->state().checkoutEnabled);
    center->selectPlan(QStringLiteral("membership_quarter"));
    EXPECT_FALSE(center->state().checkoutEnabled) << "the quarter has no price";
    center->selectPlan(QStringLiteral("membership_month"));

    testsupport::runTask(center->openCheckout());
    // The re-check reads 1800 again, equal to the price shown, so the page opens. The plan code
    // membership_month becomes cycle=month in the path.
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/membership/purchase?cycle=month") });
    EXPECT_TRUE(problems.isEmpty());

    struct Case {
        const char *name;
        FakeResponse reply;
        QString problem;
    };
    // The order matters. The first case moves the shown price from 1800 to 1900, so in the second
    // the amount already agrees and just the revision differs, from display-1 to display-2. That
    // alone must stop the checkout too.
    const QList<Case> cases {
        { "another price", FakeResponse::envelope(centerPrices(1900)),
            QStringLiteral("会员价格已更新，请核对最新价格后重新继续") },
        { "another revision", FakeResponse::envelope(centerPrices(1900, "display-2")),
            QStringLiteral("会员价格已更新，请核对最新价格后重新继续") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pushed.clear();
        problems.clear();
        net.server.on(QStringLiteral("GET"), kCenterPricesPath, c.reply);
        testsupport::runTask(center->openCheckout());
        EXPECT_TRUE(pushed.isEmpty());
        EXPECT_EQ(problems, QStringList { c.problem });
        EXPECT_FALSE(center->state().opening);
        EXPECT_EQ(center->state().plans[0].price, MembershipMoney::make(1900, QStringLiteral("CNY")))
            << "the refreshed price shows";
    }

    // A failed re-check says why, in the store's words.
    pushed.clear();
    problems.clear();
    net.server.on(QStringLiteral("GET"), kCenterPricesPath,
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "down" } }));
    testsupport::runTask(center->openCheckout());
    EXPECT_TRUE(pushed.isEmpty());
    // Stops the test here if nothing was reported, because the next line reads the first entry.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0], center->store()->message().value_or(QString()));
}

TEST_F(MembershipCenterFixture, SigningOutDuringTheRecheckEndsTheOpeningSilently)
{
    build(MembershipPlatform::web);
    refresh();
    ASSERT_TRUE(center->state().checkoutEnabled);
    // The delay keeps the re-check in flight while the test looks at the state and signs out. The
    // price is unchanged at 1800, so without the sign-out this re-check would end in a push.
    net.server.on(QStringLiteral("GET"), kCenterPricesPath, FakeResponse::envelope(centerPrices(1800)).withDelay(200));
    bool ended = false;
    // State and flag are passed as arguments, not captured: a coroutine keeps its parameters in
    // its own frame, while captures would die with the temporary lambda at the end of this
    // statement. The flag is a reference to a local, so the test must wait for it before
    // returning.
    fireAndForget([](MembershipCenterState *holder, bool &done) -> QCoro::Task<void> {
        co_await holder->openCheckout();
        done = true;
    }(center.get(), ended));
    // Holds right after the call, with no event loop turn in between: the opening is marked before
    // the first wait, which closes the button to a second press.
    EXPECT_TRUE(center->state().opening);
    EXPECT_EQ(center->state().checkoutLabel, QStringLiteral("正在核对价格…"));
    EXPECT_FALSE(center->state().checkoutEnabled);
    container->read(sessionStoreProvider.notifier())->clear();
    // The opening still has to finish after the sign-out, with neither a page nor a message left
    // behind.
    testsupport::runUntil([&] { return ended; });
    EXPECT_TRUE(pushed.isEmpty());
    EXPECT_TRUE(problems.isEmpty());
}

} // namespace
