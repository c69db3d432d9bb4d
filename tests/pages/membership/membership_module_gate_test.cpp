/*
 * Checks what stands in the place of a membership page while its module is closed: first the bare
 * decision, then the gate widget against a fake server, then the checkout route inside the real
 * router. The widget tests share a container whose client and clock are replaced and whose session
 * is signed in before the test body runs. They script both server answers, module and benefits,
 * before building the gate or router, so no read can meet an unscripted path. The expected row
 * lists all grow from the same four service titles, so a change in their wording or order shows up
 * in several tests at once.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_benefits.h"
#include "api/membership/membership_status_providers.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "main/app_entry.h"
#include "pages/membership/membership_module_gate.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "support/run_task.h"
#include "support/scripted_page_navigation.h"
#include "viewmodels/membership/membership_module_gate_state.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kGateCapabilitiesPath = QStringLiteral("/api/v1/membership/module-capabilities");
const QString kGateBenefitsPath = QStringLiteral("/api/v1/membership/benefits/v2");

// Keeps the row order, so comparing the result with a title list checks the order as well as the
// content.
QStringList gateTitles(const MembershipModuleGateView &state)
{
    QStringList titles;
    for (const MembershipGateRow &row : state.rows)
        titles.append(row.title);
    return titles;
}

// The rows expected whenever the module is closed and the child stays hidden, in display order.
// Rows that depend on the benefits are appended after these four.
const QStringList kServiceTitles { QStringLiteral("核对原购买进度"), QStringLiteral("订阅管理"), QStringLiteral("恢复购买"),
    QStringLiteral("购买支持") };

TEST(MembershipModuleGateStateTest, ShowsThePageOrTheServiceEntriesTheAccountMayReach)
{
    // Builds a finished benefits read. An empty active leaves the appearance unset, which is a
    // different case from false: false gives an appearance whose member is not active.
    const auto benefits = [](bool enabled, std::optional<bool> active) {
        MembershipBenefits read { enabled, std::nullopt };
        if (active) {
            read.appearance = AppearanceSnapshot {};
            read.appearance->memberActive = *active;
        }
        return AsyncValue<MembershipBenefits>::data(read);
    };
    const QStringList active = kServiceTitles + QStringList { QStringLiteral("头像装扮"), QStringLiteral("主页主题") };
    struct Case {
        const char *name;
        bool moduleEnabled;
        AsyncValue<MembershipBenefits> benefits;
        bool allowActiveMember;
        bool showChild;
        QStringList titles;
    };
    // The open module shows its child while the benefits are still loading, so that answer must
    // not wait for them. The two active member cases differ only in allowActiveMember: with it the
    // child shows, without it the member gets the service rows plus the two appearance rows.
    // Loading and failed benefits both fall back to the four service rows.
    const std::vector<Case> cases = {
        { "open module", true, AsyncValue<MembershipBenefits>::loading(), false, true, {} },
        { "benefits not read yet", false, AsyncValue<MembershipBenefits>::loading(), true, false, kServiceTitles },
        { "benefits failed", false,
            AsyncValue<MembershipBenefits>::error(std::make_exception_ptr(std::runtime_error("x"))), true, false,
            kServiceTitles },
        { "active member let through", false, benefits(false, true), true, true, {} },
        { "active member at the checkout", false, benefits(false, true), false, false, active },
        { "groups kept for enabled benefits", false, benefits(true, std::nullopt), false, false,
            kServiceTitles + QStringList { QStringLiteral("历史收藏分组") } },
        { "lapsed member", false, benefits(false, false), true, false, kServiceTitles },
    };
    for (const Case &c : cases) {
        // The cases share the same EXPECT lines, so the name is what tells a failing one apart.
        SCOPED_TRACE(c.name);
        const MembershipModuleGateView state
            = MembershipModuleGateState::evaluate(c.moduleEnabled, c.benefits, c.allowActiveMember);
        EXPECT_EQ(state.showChild, c.showChild);
        EXPECT_EQ(gateTitles(state), c.titles);
    }
    // An active member with enabled benefits gets the longest list: 4 service rows, 2 appearance
    // rows and 1 row for the old groups make 7, with the groups last at index 6.
    const MembershipModuleGateView all = MembershipModuleGateState::evaluate(false, benefits(true, true), false);
    // Must stop the test when the size is wrong, because the lines below index up to 6.
    ASSERT_EQ(all.rows.size(), 7);
    EXPECT_EQ(all.rows[0].subtitle, QStringLiteral("保留原操作和未知结果"));
    EXPECT_EQ(all.rows[0].path, QStringLiteral("/membership/purchase-progress"));
    EXPECT_EQ(all.rows[6].path, QStringLiteral("/mine/bookmark-groups"));
}

// Members are destroyed in reverse order, so the container goes before the clock it holds by
// address and before the fake network. Keep the container declared last.
class MembershipModuleGatePageTest : public ::testing::Test {
protected:
    NetworkClientFixture net;
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        // A fresh container for each test keeps provider state from one test out of the next.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipClockProvider.overrideWithValue(&clock),
        });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = QStringLiteral("42") });
    }

    // Scripts the module answer; only module_enabled and the delay vary between tests. The delay
    // lets a test choose whether this answer comes before or after the benefits.
    void serveModule(bool open, int delayMs)
    {
        net.server.on(QStringLiteral("GET"), kGateCapabilitiesPath,
            FakeResponse::envelope(Json { { "module_enabled", open }, { "purchase_enabled", false },
                                      { "benefits_enabled", true }, { "config_revision", "c" },
                                      { "evaluated_at", "2024-05-01T08:00:00Z" }, { "max_age_seconds", 60 } })
                .withDelay(delayMs));
    }

    void saveShot(QWidget &widget, const QString &name)
    {
        // Pictures are written only on request: with the variable unset or empty this does
        // nothing, and the tests' assertions do not depend on it.
        if (qEnvironmentVariableIsEmpty("MAROVANE_SHOTS_DIR"))
            return;
        widget.grab().save(QDir(qEnvironmentVariable("MAROVANE_SHOTS_DIR")).filePath(name));
    }
};

QStringList shownRowTitles(MembershipPurchaseScaffold *page)
{
    // Reads the row widgets the page has built, not the state behind them, so a row that the state
    // lists but the page fails to build is noticed.
    QStringList titles;
    for (auto *row : page->findChildren<MembershipNavigationRow *>())
        titles.append(row->title());
    return titles;
}

TEST_F(MembershipModuleGatePageTest, ShowsTheServicePageUntilTheAnswerOpensTheModule)
{
    // The module answers after 200 ms and the benefits after 600 ms, so the gate has to open while
    // the benefits are still unread.
    serveModule(true, 200);
    net.server.on(QStringLiteral("GET"), kGateBenefitsPath,
        FakeResponse::envelope(Json { { "enabled", true }, { "sales_enabled", false }, { "appearance", nullptr } })
            .withDelay(600));
    // Counts how often the gate asks for its child, to show that the child is built late and once.
    int made = 0;
    MembershipModuleGate gate(std::make_unique<MembershipModuleGateState>(*container, false), [&made] {
        ++made;
        return new QLabel(QStringLiteral("结算"));
    });
    gate.resize(390, 844);
    gate.show();
    // Checked right after show, before the test waits for an answer: the gate starts on the
    // service page and has not built the checkout yet.
    ASSERT_NE(gate.servicePage(), nullptr);
    EXPECT_EQ(gate.servicePage()->appBar()->title(), QStringLiteral("我的会员与订单"));
    EXPECT_EQ(shownRowTitles(gate.servicePage()), kServiceTitles) << "before the benefits were read";
    EXPECT_EQ(made, 0);

    // Opening swaps the two: once the child exists the service page must be gone, and the builder
    // must have run exactly once.
    runUntil([&gate] { return gate.child() != nullptr; });
    EXPECT_EQ(gate.servicePage(), nullptr);
    EXPECT_EQ(made, 1);
}

TEST_F(MembershipModuleGatePageTest, TheClosedModuleKeepsTheServiceEntriesReachable)
{
    serveModule(false, 0);
    // Enabled benefits and an active member together lead to the full list of 7 rows, which the
    // wait below looks for.
    net.server.on(QStringLiteral("GET"), kGateBenefitsPath,
        FakeResponse::envelope(Json { { "enabled", true }, { "sales_enabled", false },
            { "appearance",
                Json { { "revision", 1 }, { "member_active", true },
                    { "preferences", Json { { "frame_id", nullptr }, { "badge_visible", true }, { "theme_id", "default" } } },
                    { "effective", Json { { "frame_id", nullptr }, { "badge_visible", true }, { "theme_id", "default" } } },
                    { "resources", Json::array() } } } }));
    MembershipModuleGate gate(
        std::make_unique<MembershipModuleGateState>(*container, false), [] { return new QLabel(QStringLiteral("结算")); });
    gate.resize(390, 844);
    gate.show();
    // The page is fetched again on each poll and tested for null. The count starts at 4 and
    // reaches 7 when the benefits have been read.
    runUntil([&gate] { return gate.servicePage() && shownRowTitles(gate.servicePage()).size() == 7; });
    EXPECT_EQ(gate.child(), nullptr);
    // Widths mean something only after the pending layout work has run, so both size checks settle
    // first.
    testsupport::runUntilSettled();
    EXPECT_EQ(gate.servicePage()->column()->width(), gate.servicePage()->scrollArea()->viewport()->width());
    saveShot(gate, QStringLiteral("membership-gate-narrow.png"));
    gate.resize(1400, 900);
    testsupport::runUntilSettled();
    // At 390 wide the column fills the viewport; at 1400 it has to stop growing at 720.
    EXPECT_LE(gate.servicePage()->column()->width(), 720);
    saveShot(gate, QStringLiteral("membership-gate-wide.png"));

    testsupport::ScriptedPageNavigation navigation;
    gate.setNavigation(&navigation);
    gate.servicePage()->goBack();
    EXPECT_EQ(navigation.asks, 1) << "both back flags are off: back pops";
    EXPECT_TRUE(navigation.went.isEmpty());

    // Opened first, by its address: nothing to pop, so back leaves for the mine tab as the center's does.
    navigation.poppable = false;
    gate.servicePage()->goBack();
    // The count stays at 1 from the first back, so the second one went to the route without trying
    // to pop.
    EXPECT_EQ(navigation.asks, 1);
    EXPECT_EQ(navigation.went, QStringList { QStringLiteral("/mine") });
}

// The checkout route is behind the gate: a closed module shows the service page in its place, and back pops it.
TEST_F(MembershipModuleGatePageTest, TheCheckoutRouteStandsBehindTheGate)
{
    // Benefits are disabled here but the member is active, so the groups row is missing: 4 service
    // rows plus 2 appearance rows make the 6 waited for below.
    serveModule(false, 0);
    net.server.on(QStringLiteral("GET"), kGateBenefitsPath,
        FakeResponse::envelope(Json { { "enabled", false }, { "sales_enabled", false },
            { "appearance",
                Json { { "revision", 1 }, { "member_active", true },
                    { "preferences", Json { { "frame_id", nullptr }, { "badge_visible", true }, { "theme_id", "default" } } },
                    { "effective", Json { { "frame_id", nullptr }, { "badge_visible", true }, { "theme_id", "default" } } },
                    { "resources", Json::array() } } } }));
    // Registration comes before the router is read and started, so the features are in place when
    // the first page is built.
    AppEntry::registerBuiltInFeatures();
    const std::shared_ptr<AppRouter> router = container->read(routerRefProvider);
    router->start();
    testsupport::runUntil([&] { return router->currentPage() != nullptr; });
    // A QPointer turns null if the page below is destroyed while the checkout is on top, so the
    // last check can never compare with a dangling address.
    const QPointer<QWidget> below = router->currentPage();

    // The task is kept rather than awaited here, because it finishes when the pushed page is
    // popped. Waiting for it now would block the test.
    auto pushed = router->push(QStringLiteral("/membership/purchase?cycle=monthly"));
    testsupport::runUntil([&] { return qobject_cast<MembershipModuleGate *>(router->currentPage()) != nullptr; });
    auto *gate = qobject_cast<MembershipModuleGate *>(router->currentPage());
    // Waits for the view model's rows, which prove that both answers have arrived, before the
    // widgets are compared.
    testsupport::runUntil([&] { return gate->servicePage() && gate->viewModel()->state().rows.size() == 6; });
    EXPECT_EQ(gate->child(), nullptr) << "an active member does not open the checkout while the module is closed";
    const QStringList activeTitles = kServiceTitles + QStringList { QStringLiteral("头像装扮"), QStringLiteral("主页主题") };
    EXPECT_EQ(shownRowTitles(gate->servicePage()), activeTitles);

    QWidget *view = router->view();
    for (const QSize size : { QSize(440, 844), QSize(1440, 900) }) {
        // Resizes the router's whole view rather than the gate, so the page is laid out as it is
        // inside the app. The width goes into the picture's name, such as
        // membership-checkout-gate-440.png.
        view->resize(size);
        view->show();
        testsupport::runUntilSettled();
        EXPECT_LE(gate->servicePage()->column()->width(), 720);
        saveShot(*view, QStringLiteral("membership-checkout-gate-%1.png").arg(size.width()));
    }

    // No scripted navigation is set here, so back runs through the real router. The pop may
    // destroy the gate, so the raw pointer must not be used after this line.
    gate->servicePage()->goBack();
    // Ends once the pop has completed; the page on top must then be the same widget as before the
    // push, not a rebuilt one.
    testsupport::runTask(std::move(pushed));
    EXPECT_EQ(router->currentPage(), below.data());
}

} // namespace
