/*
 * Builds the purchase controller through the provider container, as opposed to constructing it by
 * hand. The container gets a loopback client, a fake clock and an in-memory journal by override,
 * and the remaining dependencies come from the providers. The tests sign users in through the
 * session store and check what a signed-out controller leaves alone, what an account switch does
 * to a running read, and when the bootstrap asks for the membership.
 */
#include "viewmodels/membership/membership_purchase_controller_providers.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_journal.h"
#include "services/payment/purchase_store.h"
#include "support/run_task.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"
#include "viewmodels/membership/membership_transaction_sync.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kProvidedStatusPath = QStringLiteral("/api/v1/me/membership-status");
const QString kProvidedCatalogPath = QStringLiteral("/api/v1/membership/catalog");

// Unlike the controller fixture's status, this one names its display environment, production.
Json providedStatus()
{
    return Json { { "entitlement_revision", "rev-1" }, { "server_time", "2024-05-01T08:00:00Z" }, { "active_now", false },
        { "purchase_eligible", false }, { "purchase_reason", "display_only" }, { "display_environment", "production" },
        { "future_intervals", Json::array() }, { "sources", Json::array() } };
}

// No plans and no legal versions: these tests look only at whether a catalog was kept, not at what
// it sells.
Json providedCatalog()
{
    return Json { { "catalog_revision", "cat-1" }, { "benefits_version", "b1" }, { "sales_enabled", false },
        { "query_enabled", true }, { "restore_enabled", false }, { "manage_enabled", false }, { "support_enabled", true },
        { "trial_enabled", false }, { "plans", Json::array() }, { "legal_versions", Json::object() } };
}

// The container is declared last because its overrides point at the members above it, including
// the raw address of the clock.
struct PurchaseControllerProvidersFixture : ::testing::Test {
    testsupport::NetworkClientFixture net;
    testsupport::FakeClock clock;
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<ProviderContainer> container;

    PurchaseControllerProvidersFixture()
    {
        net.server.on(QStringLiteral("GET"), kProvidedStatusPath, FakeResponse::envelope(providedStatus()));
        // The delay leaves time to switch accounts between the catalog request and its answer.
        net.server.on(QStringLiteral("GET"), kProvidedCatalogPath, FakeResponse::envelope(providedCatalog()).withDelay(150));
        std::shared_ptr<PurchaseJournal> journal = std::make_shared<SecurePurchaseJournal>(secureStore);
        // Overrides are fixed when the container is created, so journal and client have to exist
        // before this point.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipClockProvider.overrideWithValue(&clock),
            membershipPurchaseJournalProvider.overrideWithValue(journal),
        });
    }

    // The container goes first, so that whatever its providers own is released before the requests
    // are ended.
    ~PurchaseControllerProvidersFixture() override
    {
        container.reset();
        net.endRequests();
    }

    // The other session values stay the same for every user. Between two calls the user id is the
    // only difference, so a new controller can be put down to that alone.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = userId });
    }

    // Asks the container afresh on each call, so after an account switch it returns the new
    // controller. The returned shared pointer keeps an old controller alive for inspection after
    // the container has let go of it.
    std::shared_ptr<MembershipPurchaseController> controller()
    {
        return container->read(membershipPurchaseControllerProvider.notifier());
    }
};

// Building and initializing without a session must stay free of side effects. The sync object
// exists even so, which spares callers a null check.
TEST_F(PurchaseControllerProvidersFixture, ASignedOutControllerStartsNothingAndReadsNoJournal)
{
    const std::shared_ptr<MembershipPurchaseController> signedOut = controller();
    testsupport::runTask(signedOut->initializeOriginal());
    testsupport::runUntilSettled();
    EXPECT_FALSE(signedOut->context().signedIn);
    EXPECT_EQ(signedOut->context().platform, MembershipPlatform::windows);
    EXPECT_FALSE(signedOut->coordinator().adapter().supportsPurchase());
    ASSERT_NE(signedOut->transactionSync(), nullptr);
    // The purchase journal lives in this store, so a count of zero proves it was not touched.
    EXPECT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 0);
    EXPECT_EQ(signedOut->availability().purchaseEntryUnavailableReason(), QStringLiteral("请登录当前购买归属账号后重试"));
}

// The switch happens while the first user's catalog is on its way. That answer must reach neither
// controller.
TEST_F(PurchaseControllerProvidersFixture, AnAccountSwitchGivesANewControllerAndTheOldOneDropsItsCatalog)
{
    signIn(QStringLiteral("u1"));
    const std::shared_ptr<MembershipPurchaseController> first = controller();
    EXPECT_TRUE(first->context().signedIn);
    testsupport::runUntilSettled();
    EXPECT_TRUE(first->coordinator().store().recoveryReady()) << "the journal is read once at build";
    // Exactly one read after settling, so opening the controller does not load the journal
    // repeatedly.
    EXPECT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 1);

    // Nobody awaits this refresh, and the account switch may cut it short, so its error is
    // deliberately ignored.
    fireAndForget(first->reads().refresh(), [](std::exception_ptr) {});
    // Switching earlier could stop the request from being sent at all, and the test would then
    // prove nothing about late answers.
    testsupport::runUntil([this] { return net.server.requestCount(QStringLiteral("GET"), kProvidedCatalogPath) == 1; });
    signIn(QStringLiteral("u2"));
    const std::shared_ptr<MembershipPurchaseController> second = controller();
    // Lets the delayed answer for u1 arrive before both catalogs are checked.
    testsupport::runUntilSettled();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->context().catalog);
    EXPECT_FALSE(second->context().catalog);
    EXPECT_TRUE(second->context().signedIn);
}

// The bootstrap has to react to a later sign-in, not only to the session present when it is first
// listened to.
TEST_F(PurchaseControllerProvidersFixture, TheBootstrapWarmsTheMembershipOfASignedInSession)
{
    // The subscription is held in a variable until close() so the provider stays active across the
    // sign-in.
    auto kept = container->listen(membershipAppleBootstrapProvider, [](const auto &, const auto &) {});
    testsupport::runUntilSettled();
    // Signed out, the bootstrap sends nothing, so the request counted below is caused by signIn().
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), kProvidedStatusPath), 0);
    signIn(QStringLiteral("u1"));
    testsupport::runUntil([this] { return net.server.requestCount(QStringLiteral("GET"), kProvidedStatusPath) == 1; });
    testsupport::runUntilSettled();
    kept.close();
}

} // namespace
