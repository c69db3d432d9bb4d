/*
 * Drives CompanionCatalogState against a fake server whose status answer each test can swap, while
 * the product list stays at two items, p1 and p2. Data runs from the two GET handlers through the
 * provider container into the state's view, where the status and the workflow of the product
 * together decide what reserveTarget() returns. The container outlives the single states, so what
 * one state loaded can still be held when the next one is built; the tests either invalidate that
 * value or use it on purpose. A state has to settle before its products are read.
 */
#include "viewmodels/companion/companion_catalog_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "api/companion/companion_status_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kCatalogStatusPath = QStringLiteral("/api/v1/companion/status");
const QString kCatalogProductsPath = QStringLiteral("/api/v1/companion/products");

// The workflow is the one field that varies in what matters here: with the default a product can
// be reserved, while p2 is built with "legacy_v1" and stands for a product that cannot.
Json catalogProduct(const char *id, const char *workflow = "scheduled_service_v1")
{
    return Json { { "id", id }, { "title", "城市漫步" }, { "workflow", workflow }, { "duration_minutes", 120 },
        { "price_minor", 39900 } };
}

class CompanionCatalogStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The lambda returns the member at the time of each request, so a test changes the next
        // answer by assigning status, without registering the route again.
        net.server.on(QStringLiteral("GET"), kCatalogStatusPath, [this](const RecordedRequest &) { return status; });
        net.server.on(QStringLiteral("GET"), kCatalogProductsPath, [](const RecordedRequest &) {
            return FakeResponse::envelope({ { "items", Json::array({ catalogProduct("p1"), catalogProduct("p2", "legacy_v1") }) } });
        });
    }
    void TearDown() override { net.endRequests(); }

    [[nodiscard]] int reads(const QString &path) const { return net.server.requestCount(QStringLiteral("GET"), path); }
    void settle(CompanionCatalogState &state)
    {
        // Done means that neither read is loading, which a failed read satisfies too. A caller
        // that needs the products therefore still checks hasValue() before taking the value.
        testsupport::runUntil([&] {
            const CompanionCatalogView &view = state.state();
            return !view.status.isLoading() && !view.products.isLoading();
        });
    }

    FakeResponse status = FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true }, { "sales_enabled", true } });
    testsupport::NetworkClientFixture net;
    // Built from net.client(), so it must stay declared after net; members are destroyed in
    // reverse order, and the container goes before the client it was given.
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// A reserve button leads somewhere only while sales are open (a status read and saying so) and for a product of
// the scheduled workflow; a requote id rides along percent-encoded, so it cannot add a query key of its own.
TEST_F(CompanionCatalogStateTest, AReserveButtonActsOnlyWithSalesOpenAndTheScheduledWorkflow)
{
    // In the requote row the space becomes %20, the & becomes %26 and the = becomes %3D, which
    // leaves requote_booking_id as the single key of the query.
    const struct {
        const char *what;
        FakeResponse status;
        std::optional<QString> requote;
        std::optional<QString> scheduled;
    } cases[] = {
        { "sales open", FakeResponse::envelope({ { "enabled", true }, { "sales_enabled", true } }), std::nullopt,
            QStringLiteral("/companion/products/p1/reserve") },
        { "sales closed", FakeResponse::envelope({ { "enabled", true }, { "sales_enabled", false } }), std::nullopt, std::nullopt },
        { "the status failed", FakeResponse::json(403, Json { { "code", 40320 }, { "message", "当前服务暂不可用，请刷新后重试" } }), std::nullopt, std::nullopt },
        { "a requote", FakeResponse::envelope({ { "enabled", true }, { "sales_enabled", true } }),
            QStringLiteral("b 1&legacy_rule=true"),
            QStringLiteral("/companion/products/p1/reserve?requote_booking_id=b%201%26legacy_rule%3Dtrue") },
        { "a blank requote id is none", FakeResponse::envelope({ { "enabled", true }, { "sales_enabled", true } }),
            QStringLiteral("  "), QStringLiteral("/companion/products/p1/reserve") },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.what);
        status = item.status;
        // The container is shared by the rows, so the status kept from the row before has to be
        // dropped for the newly assigned answer to be read.
        container.invalidate(companionStatusProvider);
        CompanionCatalogState state(container, item.requote);
        settle(state);
        // Holds for the failed status row as well: the catalog loads independently of the status,
        // which takes away only the reserve target.
        ASSERT_TRUE(state.state().products.hasValue());
        const QList<CompanionProduct> products = state.state().products.value().items;
        ASSERT_EQ(products.size(), 2);
        EXPECT_EQ(state.reserveTarget(products[0]), item.scheduled);
        // The title follows the same rule as the path: an id of two spaces trims to nothing and
        // counts as no requote.
        const bool requote = item.requote && !item.requote->trimmed().isEmpty();
        EXPECT_EQ(state.title(), requote ? CompanionCatalogState::kRequoteTitle : CompanionCatalogState::kTitle);
        // Another workflow is never bookable.
        EXPECT_EQ(state.reserveTarget(products[1]), std::nullopt);
        EXPECT_EQ(CompanionCatalogState::reserveLabel(products[0]), QStringLiteral("去预约"));
        EXPECT_EQ(CompanionCatalogState::reserveLabel(products[1]), QStringLiteral("预约暂未开放"));
    }
}

// Every visit reads the catalog anew even over a value someone holds; a refresh reads both again and ends with the
// catalog's new load.
TEST_F(CompanionCatalogStateTest, AVisitAndARefreshReadTheCatalogAnew)
{
    CompanionCatalogState held(container, std::nullopt);
    settle(held);
    const int products = reads(kCatalogProductsPath);
    const int statuses = reads(kCatalogStatusPath);

    CompanionCatalogState visit(container, std::nullopt);
    // Checked before shown(): the new state starts with the value that held keeps alive, so the
    // extra read counted below is due to the visit and not to an empty cache.
    EXPECT_TRUE(visit.state().products.hasValue());
    visit.shown();
    settle(visit);
    EXPECT_EQ(reads(kCatalogProductsPath), products + 1);

    testsupport::runTask(visit.refresh());
    EXPECT_EQ(reads(kCatalogProductsPath), products + 2);
    EXPECT_TRUE(visit.state().products.hasValue());
    // Polled instead of compared at once, since refresh() ends with the catalog's load and the
    // status request may reach the server later.
    testsupport::runUntil([&] { return reads(kCatalogStatusPath) == statuses + 1; });
}

} // namespace
