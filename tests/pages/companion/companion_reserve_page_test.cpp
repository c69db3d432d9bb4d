/*
 * Drives the reservation page's widgets against canned server answers, and checks which page the
 * router opens for the demand route. The first test builds the page directly, lets its booking
 * load fail, closes the dialog, then swaps the canned answer and retries through the body. The
 * second registers both demand pages with one router and walks a table of locations. Both read
 * through the fixture's container, whose client talks to the fake server.
 */
#include "pages/companion/companion_reserve_page.h"

#include "pages/companion/companion_direct_demand_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/companion/companion_async_view.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/fake_router_environment.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/companion/companion_reserve_state.h"

#include <QPushButton>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The page shown without a router, reading from the loopback server.
class CompanionReservePageTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true }, { "sales_enabled", true } }));
        // The lambda reads the member on each request instead of fixing an answer now, so a test
        // changes what the next load gets by assigning to it.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/b1"),
            [this](const RecordedRequest &) { return prior; });
    }
    void TearDown() override { net.endRequests(); }

    // The HTTP status is 200, so the failure lies in the envelope's own code, and its message is
    // the text the error body must show.
    FakeResponse prior = FakeResponse::json(200, Json { { "code", 40401 }, { "message", "订单不存在" }, { "data", nullptr } });
    testsupport::FakeClock clock;
    testsupport::NetworkClientFixture net;
    // Declared after the network fixture because an override takes its client; members are built
    // in order and destroyed in reverse.
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// A revision whose booking fails to load says so in "操作未完成"; once the dialog is closed the body still offers
// "重新加载" (not a spinner without end), and the retry shows the form.
TEST_F(CompanionReservePageTest, AFailedLoadOfTheBookingKeepsItsRetryAfterTheDialog)
{
    CompanionReservePage page(std::make_unique<CompanionReserveState>(container,
                                  CompanionReserveRoute::forProduct(QStringLiteral("p1"), QUrlQuery(QStringLiteral("booking_id=b1"))), clock),
        nullptr);
    page.resize(440, 844);
    page.show();
    auto *body = page.findChild<CompanionAsyncView *>(QStringLiteral("companion-reserve-body"));
    ASSERT_TRUE(body);
    NuvoAlertDialog *dialog = nullptr;
    testsupport::runUntil([&] {
        // Looked up afresh on each pass, since the dialog does not exist until the load has
        // failed.
        dialog = page.findChild<NuvoAlertDialog *>(QStringLiteral("companion-reserve-error"));
        return dialog && dialog->isVisible();
    });
    QPushButton *close = nullptr;
    // Matches the button by its caption; without a match the pointer stays null and the assertion
    // below stops the test before the click.
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        close = button->text() == QStringLiteral("知道了") ? button : close;
    ASSERT_TRUE(close);
    close->click();
    testsupport::runUntil([&] { return !page.state()->state().commandFailure; });
    // Lets work started by closing the dialog finish, so the checks see the body's resting state
    // and not a passing one.
    testsupport::runUntilSettled();
    EXPECT_EQ(body->shown(), CompanionAsyncView::Shown::error);
    EXPECT_EQ(body->errorText(), QStringLiteral("订单不存在"));

    // Must be set before the retry signal, as the handler picks its answer when the request
    // arrives.
    prior = FakeResponse::envelope(Json { { "id", "b1" }, { "status", "MATCHING" }, { "version", 2 }, { "product_title", "外滩漫步" },
        { "start_at", "2024-01-03T02:00:00Z" }, { "adults", 1 }, { "max_adults", 2 }, { "duration_minutes", 180 } });
    Q_EMIT body->retryRequested();
    testsupport::runUntil([&] { return body->shown() == CompanionAsyncView::Shown::content; });
    EXPECT_EQ(page.actionButton()->text(), QStringLiteral("确认并更新需求"));
}

// "/companion/demands/new" is the reservation's buyer-offer mode with "legacy_rule=true" (a requote with
// "requote_booking_id", "booking_id" ignored) and the direct demand page otherwise.
TEST_F(CompanionReservePageTest, TheDemandRouteOpensTheBuyerOfferModeOnlyForItsLegacyRule)
{
    FakeRouterEnvironment env { clock };
    env.introVersion = 1;
    env.signIn(QStringLiteral("1"), QStringLiteral("entry_home"));
    // Declared before the router, which is given its address, so it is destroyed after it.
    PrimaryTabRefresh tabRefresh { [] { return qint64(0); } };
    AppRouter router(env, &tabRefresh);
    CompanionDirectDemandPage::registerPages(router, container);
    CompanionReservePage::registerPages(router, container);
    router.start();
    // An empty mode stands for the direct demand page. The third row puts the rule after the other
    // parameter, so the match must not depend on query order.
    const struct {
        const char *location;
        std::optional<CompanionReserveMode> mode;
    } cases[] = {
        { "/companion/demands/new?legacy_rule=true", CompanionReserveMode::offer },
        { "/companion/demands/new?legacy_rule=true&booking_id=b1", CompanionReserveMode::offer },
        { "/companion/demands/new?requote_booking_id=r1&legacy_rule=true", CompanionReserveMode::offerRequote },
        { "/companion/demands/new", std::nullopt },
        { "/companion/demands/new?legacy_rule=false", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        router.go(QString::fromUtf8(c.location));
        auto *reserve = qobject_cast<CompanionReservePage *>(router.currentPage());
        if (c.mode) {
            ASSERT_TRUE(reserve);
            EXPECT_EQ(reserve->state()->state().mode, *c.mode);
        } else {
            EXPECT_FALSE(reserve);
            EXPECT_TRUE(qobject_cast<CompanionDirectDemandPage *>(router.currentPage()));
        }
        // Leaves the demand route between cases: they share a path and differ only in the query,
        // so a page kept from one case could otherwise answer for the next.
        router.go(QStringLiteral("/companion/products/p1/reserve"));
    }
    router.dispose();
}

} // namespace
