/*
 * Runs the membership providers in a ProviderContainer against a fake server and a fake clock, and
 * checks when requests go out and what the switches read. A test signs in through the session
 * store, sets the server's reply for a path, then watches a provider or refreshes the store and
 * counts the requests for that path. Setting a reply again for the same path changes what the next
 * request gets. The last two tests follow the store's lifetime, which ends when the session or the
 * network client changes.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_capabilities_providers.h"
#include "stores/membership/membership_store_providers.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"

#include "utils/client_error.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const QString kCapabilitiesPath = QStringLiteral("/api/v1/membership/module-capabilities");
const QString kMembershipStatusPath = QStringLiteral("/api/v1/me/membership-status");

// Just the module switch and the maximum age vary. The purchase switch is true in each reply, so a
// purchase provider that reads false does not follow this field alone.
Json capabilitiesReply(bool moduleEnabled, int maxAge = 60)
{
    return Json { { "module_enabled", moduleEnabled }, { "purchase_enabled", true }, { "benefits_enabled", true },
        { "config_revision", "cfg-1" }, { "evaluated_at", "2024-05-01T08:00:00Z" }, { "max_age_seconds", maxAge } };
}

// Without a transition the key is left out of the reply rather than sent as null. The value used
// below, 08:01:30, lies 90 s after the server time.
Json statusReply(const char *revision, const char *nextTransition = nullptr)
{
    Json data { { "entitlement_revision", revision }, { "server_time", "2024-05-01T08:00:00Z" }, { "active_now", false },
        { "purchase_eligible", false }, { "purchase_reason", "display_only" }, { "display_environment", "production" },
        { "future_intervals", Json::array() }, { "sources", Json::array() } };
    if (nextTransition)
        data["next_transition_at"] = nextTransition;
    return data;
}

class MembershipProvidersFixture : public ::testing::Test {
protected:
    // The server fixture and the clock are declared before the container and so outlive it. The
    // container is given the client and the address of the clock.
    NetworkClientFixture net;
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipClockProvider.overrideWithValue(&clock),
        });
    }

    // Until this is called the container is signed out, which the first test relies on.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = userId });
    }

    void serveCapabilities(bool moduleEnabled, int maxAge = 60, int delayMs = 0)
    {
        net.server.on(QStringLiteral("GET"), kCapabilitiesPath,
            FakeResponse::envelope(capabilitiesReply(moduleEnabled, maxAge)).withDelay(delayMs));
    }

    // Gives the store that is current at the time of the call. After a change of session or client
    // this is another object, so tests that compare the two keep the earlier pointer.
    std::shared_ptr<CurrentUserMembershipStore> store()
    {
        return container->read(currentUserMembershipStoreProvider.notifier());
    }

    int capabilityRequests() const { return net.server.requestCount(QStringLiteral("GET"), kCapabilitiesPath); }

    // Watches the capabilities as a screen would until the answer is there, then stops watching.
    MembershipModuleCapabilities watchOnce()
    {
        // The subscription is opened before the future is asked for, so the provider is watched
        // during the whole read.
        auto subscription = container->listen(membershipModuleCapabilitiesProvider, [](const auto &, const auto &) {});
        MembershipModuleCapabilities value = runTask(container->future(membershipModuleCapabilitiesProvider));
        subscription.close();
        // Lets the end of the watching take effect, so that the next call starts a new watch and
        // has to decide again between memory and a request.
        drainEvents();
        return value;
    }
};

TEST_F(MembershipProvidersFixture, SignedOutIsAllOffWithoutARequest)
{
    EXPECT_EQ(watchOnce(), MembershipModuleCapabilities::allOff());
    EXPECT_FALSE(container->read(membershipModuleEnabledProvider));
    // Looks at the whole request list, so a request to any path would fail the test.
    EXPECT_TRUE(net.server.requests().isEmpty());
}

TEST_F(MembershipProvidersFixture, ServesFromMemoryWithinTheMaxAgeAndReadsAgainAtIt)
{
    signIn(QStringLiteral("42"));
    serveCapabilities(true, 60);
    EXPECT_TRUE(watchOnce().moduleEnabled);
    ASSERT_EQ(capabilityRequests(), 1);
    const RecordedRequest &request = net.server.requests().first();
    EXPECT_EQ(request.path, kCapabilitiesPath);
    EXPECT_TRUE(request.rawQuery.isEmpty());

    clock.advance(45s);
    EXPECT_TRUE(watchOnce().moduleEnabled);
    EXPECT_EQ(capabilityRequests(), 1);

    // 45 s and 15 s make exactly the maximum age of 60 s, and at that point the value already
    // counts as too old.
    clock.advance(15s);
    // The reply changes before the next watch, so the value as well as the count shows that a
    // second read took place.
    serveCapabilities(false, 60);
    EXPECT_FALSE(watchOnce().moduleEnabled);
    EXPECT_EQ(capabilityRequests(), 2);
}

TEST_F(MembershipProvidersFixture, TheSwitchesReadFalseUntilTheFirstAnswerOpensTheModule)
{
    signIn(QStringLiteral("42"));
    // The delay leaves a time without an answer, in which the switches have to read false.
    serveCapabilities(true, 60, 150);
    std::vector<bool> seen;
    // The last argument delivers the current value at once, which is why seen holds one false
    // before the answer arrives.
    auto subscription = container->listen(
        membershipModuleEnabledProvider, [&seen](const auto &, bool next) { seen.push_back(next); }, true);
    auto benefits = container->listen(membershipBenefitsEntryEnabledProvider, [](const auto &, bool) {});
    ASSERT_EQ(seen, std::vector<bool> { false });
    runUntil([this] { return container->read(membershipModuleEnabledProvider); });
    // Exactly two entries: the listener is not called again for a value that did not change.
    EXPECT_EQ(seen, (std::vector<bool> { false, true }));
    EXPECT_TRUE(container->read(membershipBenefitsEntryEnabledProvider));
    // An open module opens the benefits entry but not the purchase switches, and the preflight
    // refuses as well, although the reply has purchase_enabled set.
    EXPECT_FALSE(container->read(membershipModulePurchaseEnabledProvider));
    EXPECT_FALSE(container->read(membershipPurchaseEntryEnabledProvider));
    EXPECT_FALSE(runTask(container->read(membershipPurchasePreflightProvider)()));
}

TEST_F(MembershipProvidersFixture, AFailedReadServesTheOlderValueAndAFirstFailureReadsFalse)
{
    signIn(QStringLiteral("42"));
    net.server.on(QStringLiteral("GET"), kCapabilitiesPath,
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" }, { "data", nullptr } }));
    {
        // Written out instead of using watchOnce, because the switch has to be read while the
        // failed provider is still watched. The future throws, yet the switch derived from it
        // reads false.
        auto subscription = container->listen(membershipModuleCapabilitiesProvider, [](const auto &, const auto &) {});
        EXPECT_THROW(runTask(container->future(membershipModuleCapabilitiesProvider)), ApiException);
        EXPECT_FALSE(container->read(membershipModuleEnabledProvider));
        subscription.close();
        drainEvents();
    }

    // A maximum age of 1 s, so the 2 s below make the value too old and force the read that fails.
    serveCapabilities(true, 1);
    EXPECT_TRUE(watchOnce().moduleEnabled);
    clock.advance(2s);
    net.server.on(QStringLiteral("GET"), kCapabilitiesPath,
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" }, { "data", nullptr } }));
    EXPECT_TRUE(watchOnce().moduleEnabled);
    // The first failure, the good read and the second failure. The older value is served after a
    // new attempt, not in place of one.
    EXPECT_EQ(capabilityRequests(), 3);
}

TEST_F(MembershipProvidersFixture, AVisibleRefreshReachesTheWatchers)
{
    signIn(QStringLiteral("42"));
    net.server.on(QStringLiteral("GET"), kMembershipStatusPath, FakeResponse::envelope(statusReply("rev-1")));
    serveCapabilities(true);
    auto subscription = container->listen(membershipModuleEnabledProvider, [](const auto &, bool) {});
    runUntil([this] { return container->read(membershipModuleEnabledProvider); });

    // The clock has not moved, so the first answer is still within its 60 s and the second request
    // can come only from the visible refresh.
    serveCapabilities(false);
    runTask(store()->refreshVisible());
    // The subscription above stays open, so the new value has to reach a provider that is being
    // watched.
    runUntil([this] { return !container->read(membershipModuleEnabledProvider); });
    EXPECT_EQ(capabilityRequests(), 2);
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), kMembershipStatusPath), 1);
}

TEST_F(MembershipProvidersFixture, TheStoreBelongsToOneSessionIdentity)
{
    signIn(QStringLiteral("42"));
    // The manager has to point at the current store at each stage, first the signed-in one and
    // later the one that replaces it.
    QNUserManager *manager = container->read(qnUserManagerProvider);
    net.server.on(QStringLiteral("GET"), kMembershipStatusPath,
        FakeResponse::envelope(statusReply("rev-1", "2024-05-01T08:01:30Z")));
    const auto first = store();
    EXPECT_EQ(manager->membershipStore(), first.get());
    runTask(first->refresh());

    net.server.on(QStringLiteral("GET"), kMembershipStatusPath,
        FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权访问" }, { "data", nullptr } }));
    EXPECT_THROW(runTask(first->refresh()), ApiException);
    EXPECT_TRUE(first->readDenied());
    EXPECT_EQ(first->membership().value(), nullptr);

    // A good answer after the denial restores the status and with it a transition 90 s ahead.
    // Without this step the timer check at the end would prove nothing.
    net.server.on(QStringLiteral("GET"), kMembershipStatusPath,
        FakeResponse::envelope(statusReply("rev-1", "2024-05-01T08:01:30Z")));
    runTask(first->refresh());
    container->read(sessionStoreProvider.notifier())->clear();
    const auto signedOut = store();
    EXPECT_NE(signedOut.get(), first.get());
    EXPECT_TRUE(first->isDisposed());
    EXPECT_EQ(manager->membershipStore(), signedOut.get());
    // A store made without a session exists but refuses to read, with a state error.
    EXPECT_TRUE(throwsClientError(ClientError::Domain::Membership, ClientError::Kind::State, [&] { runTask(signedOut->refresh()); }));

    // Counted after the stores were swapped, so the ten minutes, which go far past the 90 s, must
    // add nothing.
    const int before = net.server.requestCount(QStringLiteral("GET"), kMembershipStatusPath);
    clock.advance(10min);
    testsupport::runUntilSettled();
    EXPECT_EQ(net.server.requestCount(QStringLiteral("GET"), kMembershipStatusPath), before)
        << "the old store's boundary timer must not fire";
}

// The store belongs to the network client of its start as well: a new client replaces it, and the answer the old
// client was waiting for is dropped.
TEST_F(MembershipProvidersFixture, AnAnswerForTheClientOfBeforeIsDropped)
{
    const std::vector<std::shared_ptr<NetworkClient>> clients { net.client(), net.client() };
    size_t shownClient = 0;
    // Replaces the container from SetUp, whose client is a fixed value. Here the override is a
    // function that picks the client by index each time it is run.
    container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        networkClientProvider.overrideWith([&clients, &shownClient](Ref &) { return clients[shownClient]; }),
        membershipClockProvider.overrideWithValue(&clock),
    });
    signIn(QStringLiteral("42"));
    // The delay keeps the first store's read open while the client is exchanged.
    net.server.on(QStringLiteral("GET"), kMembershipStatusPath,
        FakeResponse::envelope(statusReply("rev-1")).withDelay(200));
    const auto first = store();
    auto reading = first->refresh();

    shownClient = 1;
    // Changing the index has no effect by itself; the provider has to be invalidated for the
    // function to run again.
    container->invalidate(networkClientProvider);
    const auto second = store();
    EXPECT_NE(second.get(), first.get());
    EXPECT_TRUE(first->isDisposed());
    try {
        runTask(std::move(reading));
        ADD_FAILURE() << "the old client's answer was taken";
    } catch (const ClientError &error) {
        EXPECT_STREQ(error.what(), "Membership read invalidated");
    }
    EXPECT_EQ(first->membership().value(), nullptr);
    // The new store starts without the old one's answer and needs a read of its own, which must
    // succeed.
    runTask(second->refresh());
    EXPECT_NE(second->membership().value(), nullptr);
}

} // namespace
