/*
 * Gives the purchase controller tests a loopback server, canned JSON answers and one fixture that
 * wires repository, shared store, coordinator and controller together. A test changes the reply
 * fields, calls build() once the build-time fields are set, then drives the controller through
 * run() and advance(). The server handlers read the reply fields when a request arrives, so
 * replies can also change between two reads. The fake clock moves only through advance(), while
 * reply delays are the server's own. The results are judged by request counts, journal reads,
 * notifications and controller state.
 */
#pragma once

#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_journal.h"
#include "stores/membership/current_user_membership_store.h"
#include "support/fake_clock.h"
#include "support/qtimer_range_clock.h"
#include "support/run_task.h"
#include "viewmodels/membership/membership_transaction_sync.h"

#include <gtest/gtest.h>

// The purchase controller over the loopback server, the in-memory secure store and the fake clock.
namespace purchasecontrollertest {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runUntilIdle;
using testsupport::runUntilSettled;

inline const QString kControllerMembershipPath = QStringLiteral("/api/v1/me/membership");
inline const QString kControllerCatalogPath = QStringLiteral("/api/v1/membership/catalog");
// Ends in o-1, the order id that controllerOrder() and the seeded journal record both use. A
// windowed purchase is read from another route, which a test has to register itself.
inline const QString kControllerOrderPath = QStringLiteral("/api/v1/me/payment-orders/o-1");
inline const QString kControllerBase = QStringLiteral("https://api.example.com/api/v1");

// A membership that is inactive and cannot be bought. server_time is fixed at
// 2024-05-10T00:00:00Z, so a transition is measured from there: "2024-05-10T00:10:00Z" lies ten
// minutes ahead.
inline Json controllerStatus(const char *revision, const char *nextTransition = nullptr)
{
    Json data { { "entitlement_revision", revision }, { "server_time", "2024-05-10T00:00:00Z" }, { "active_now", false },
        { "purchase_eligible", false }, { "purchase_reason", "display_only" }, { "future_intervals", Json::array() },
        { "sources", Json::array() } };
    // Without a transition the key is left out altogether, not sent as null.
    if (nextTransition)
        data["next_transition_at"] = nextTransition;
    return data;
}

// The default terms revision t-3 and the privacy revision p-2 equal the readable versions that
// build() hands to the controller. Changing either side alone makes the two disagree.
inline Json controllerCatalog(const char *terms = "t-3")
{
    return Json { { "catalog_revision", "cat-1" }, { "benefits_version", "b1" }, { "sales_enabled", false },
        { "query_enabled", true }, { "restore_enabled", false }, { "manage_enabled", false }, { "support_enabled", true },
        { "trial_enabled", false },
        { "plans", Json::array({ Json { { "code", "membership_month" }, { "months", 1 }, { "sellable", false } } }) },
        { "legal_versions", Json { { "terms", terms }, { "privacy", "p-2" } } } };
}

// An order still being verified. Its order and intent ids match the journal record and the
// read-back answer set up in the constructor, so all three describe one purchase. server_time
// equals created_at, which makes it the zero point for any expiry a test adds.
inline Json controllerOrder()
{
    return Json { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", "paid_purchase" }, { "verification", "pending" }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", "verifying" }, { "can_continue", false }, { "intent_id", "in-1" } };
}

// An HTTP error whose body code is derived from the status, for example 404 gives 404 * 100 + 1 =
// 40401. Tests compare the message text with what the controller shows.
inline FakeResponse controllerFailure(int status)
{
    return FakeResponse::json(status, Json { { "code", status * 100 + 1 }, { "message", "拒绝" } });
}

// Member order matters here, because several initializers use members declared above them: the
// clock wraps controllerClock, the journal takes secureStore, and liveScope copies scope.
struct PurchaseControllerFixture : ::testing::Test {
    testsupport::NetworkClientFixture net;
    testsupport::FakeClock controllerClock;
    testsupport::QTimerRangeClock clock { controllerClock };
    std::shared_ptr<InMemorySecureStore> secureStore = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SecurePurchaseJournal> journal = std::make_shared<SecurePurchaseJournal>(secureStore);
    // Uses the same user and base address as the session scope below. Seeding a record and
    // building the coordinator both go through this value, so the seeded purchase is found.
    PurchaseJournalScope journalScope = PurchaseJournalScope::forSession(QStringLiteral("u1"), kControllerBase);
    PurchaseSessionScope scope { SessionIdentity { 1, QStringLiteral("u1") }, QStringLiteral("prod"), kControllerBase,
        QStringLiteral("prod") };
    // The session as it stands now, while scope is the one the controller was built for. A test
    // imitates an account switch by changing this copy alone.
    PurchaseSessionScope liveScope = scope;
    std::shared_ptr<MembershipPurchaseRepository> repository;
    std::shared_ptr<CurrentUserMembershipStore> store;
    std::shared_ptr<MembershipPurchaseController> controller;
    Json statusReply = controllerStatus("rev-1");
    FakeResponse orderReply = FakeResponse::envelope(controllerOrder());
    int membershipDelayMs = 0;
    int catalogDelayMs = 0;
    // While set, it replaces the normal membership answer. Resetting it brings statusReply back.
    std::optional<FakeResponse> membershipFailure;
    Json catalogReply = controllerCatalog();
    std::optional<FakeResponse> catalogFailure;
    // Read through a callback on each question, so it may be flipped after build(). The channel,
    // the preflight and storeReadsItsOwnPath are taken during build() and must be set before it.
    bool purchaseSwitch = false;
    // The store reads the membership status route, as in the app, so that the eligibility read fails alone.
    bool storeReadsItsOwnPath = false;
    // The session's purchase channel and the module's preflight (none: every purchase may be prepared).
    std::shared_ptr<const PurchaseChannelAdapter> channel = std::make_shared<DisabledPurchaseChannelAdapter>();
    std::function<QCoro::Task<bool>()> preflight;
    int membershipChanges = 0;
    int notifications = 0;

    PurchaseControllerFixture()
    {
        // The handlers capture the fixture and build each answer on arrival. A failure is checked
        // first and goes out without the configured delay.
        net.server.on(QStringLiteral("GET"), kControllerMembershipPath, [this](const RecordedRequest &) {
            if (membershipFailure)
                return *membershipFailure;
            return FakeResponse::envelope(statusReply).withDelay(membershipDelayMs);
        });
        net.server.on(QStringLiteral("GET"), kControllerCatalogPath, [this](const RecordedRequest &) {
            if (catalogFailure)
                return *catalogFailure;
            return FakeResponse::envelope(catalogReply).withDelay(catalogDelayMs);
        });
        // Returns the stored response as it is, so a delay or an error status has to be part of
        // orderReply itself.
        net.server.on(QStringLiteral("GET"), kControllerOrderPath, [this](const RecordedRequest &) { return orderReply; });
        // Read-backs of the original operation answer that it created the order.
        const Json accepted { { "state", "accepted" }, { "operation_id", "op-1" }, { "kind", "create_purchase_intent" },
            { "order_id", "o-1" }, { "intent_id", "in-1" } };
        // Registered by prefix because the path goes on with an operation id. Plain and windowed
        // routes get the same answer, so a test can use either kind of purchase.
        for (const char *prefix : { "/api/v1/me/membership-operations/", "/api/v1/windowed/me/membership-operations/",
                 "/api/v1/payments/purchase-intent-decisions/", "/api/v1/windowed/payments/purchase-intent-decisions/" })
            net.server.onPrefix(QStringLiteral("GET"), QString::fromLatin1(prefix), testsupport::always(FakeResponse::envelope(accepted)));
        repository = std::make_shared<NetworkMembershipPurchaseRepository>(net.client());
    }

    ~PurchaseControllerFixture() override
    {
        // The controller goes first because it uses the store, and the requests are ended once
        // neither can start more. Both pointers may be null when a test never calls build() or
        // builds without a store.
        if (controller)
            controller->dispose();
        if (store)
            store->dispose();
        net.endRequests();
    }

    // Call it after the build-time fields are set. With withStore false the controller gets a null
    // store and its membership reads go to the repository's route. A second call overwrites the
    // controller pointer, so the test has to dispose the earlier controller itself.
    void build(bool withStore = true, MembershipPlatform platform = MembershipPlatform::windows, bool signedIn = true)
    {
        // Returns the live scope at each call, not a snapshot. This lets the controller and the
        // coordinator notice that the session has changed since they were built.
        const auto currentScope = [this] { return liveScope; };
        if (withStore) {
            std::shared_ptr<MembershipPurchaseRepository> reads = repository;
            CurrentUserMembershipStore::StatusLoad load = [reads] { return reads->loadMembership(); };
            // Splits the two membership reads: the store uses its own route, which ignores
            // membershipFailure and membershipDelayMs, while the repository keeps the route that
            // can be made to fail.
            if (storeReadsItsOwnPath) {
                std::shared_ptr<NetworkClient> client = net.client();
                load = [client]() -> QCoro::Task<MembershipStatus> {
                    return client->get<MembershipStatus>(QStringLiteral("/me/membership-status"),
                        [](const Json &data) { return MembershipStatus::decode(data, QStringLiteral("production")); });
                };
                net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/membership-status"),
                    [this](const RecordedRequest &) { return FakeResponse::envelope(statusReply); });
            }
            // The first argument tells the store whether its session is still the current one. It
            // turns false as soon as a test alters liveScope.
            store = std::make_shared<CurrentUserMembershipStore>([this] { return liveScope == scope; }, std::move(load), clock);
        }
        // The coordinator shares the channel, journal and repository with the fixture. Its
        // operation ids are always op-new, which keeps a new purchase distinct from the seeded
        // op-1.
        PurchaseCoordinator::Dependencies coordinated { channel, journal,
            repository, journalScope, scope, currentScope, [] { return QStringLiteral("op-new"); }, [this] { return purchaseSwitch; } };
        MembershipPurchaseController::Dependencies dependencies;
        dependencies.signedIn = signedIn;
        dependencies.coordinator = std::make_unique<PurchaseCoordinator>(std::move(coordinated), clock);
        dependencies.currentScope = currentScope;
        dependencies.newOperationId = [] { return QStringLiteral("op-new"); };
        dependencies.purchaseEnabled = [this] { return purchaseSwitch; };
        dependencies.onMembershipChanged = [this] { ++membershipChanges; };
        dependencies.platform = platform;
        dependencies.preflight = preflight;
        // These equal the legal versions in controllerCatalog(), so the default catalog counts as
        // readable until a test ships other revisions.
        dependencies.readableLegalVersions = { { QStringLiteral("terms"), QStringLiteral("t-3") },
            { QStringLiteral("privacy"), QStringLiteral("p-2") } };
        dependencies.repository = repository;
        dependencies.scope = scope;
        dependencies.membershipStore = store;
        controller = std::make_shared<MembershipPurchaseController>(std::move(dependencies), clock);
        // Connected after construction, so a state change signalled by the constructor is not
        // counted.
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, [this] { ++notifications; });
    }

    // An original purchase waiting for its order's verification.
    void journalAwaitingVerification(bool windowed = false)
    {
        Json payload { { "product_id", "membership_month" } };
        if (windowed)
            payload["intent_policy"] = kFixedWindowIntentPolicy;
        PurchaseJournalRecord record { journalScope, PurchaseCommand(QStringLiteral("op-1"), payload),
            QStringLiteral("launch_requested"), QStringLiteral("o-1"), QStringLiteral("in-1"), {}, {}, {}, {}, {} };
        storeJournalRecord(record);
    }

    // Writes straight into the secure store under the journal's key. It adds no read to the
    // store's call count, so tests can assert that the journal was not read at all.
    void storeJournalRecord(const PurchaseJournalRecord &record)
    {
        secureStore->setValue(purchaseJournalStorageKey(journalScope), QString::fromStdString(record.toJson().dump()));
    }

    [[nodiscard]] int requests(const QString &path) const { return net.server.requestCount(QStringLiteral("GET"), path); }

    // Runs the task to its end (a failure is the test's to look at in the state), then lets what it started settle.
    void run(QCoro::Task<void> task)
    {
        // Shared, so the flag belongs to both the coroutine and the waiting predicate, whichever
        // lives longer.
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its values as parameters. Parameters are moved
        // into the coroutine frame, whereas captures would die with the temporary lambda at the
        // first suspension.
        fireAndForget(
            [](QCoro::Task<void> inner, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
                // Swallowing the exception lets the line that sets the flag run in either case.
                // Otherwise a failing task would leave the wait below without an end condition.
                try {
                    co_await std::move(inner);
                } catch (...) {
                }
                *finished = true;
            }(std::move(task), done));
        testsupport::runUntil([done] { return *done; });
        runUntilSettled();
    }

    // Moves the fake clock and then lets the timers and replies it set off finish, so counts can
    // be compared right after the call.
    void advance(std::chrono::microseconds by)
    {
        controllerClock.advance(by);
        runUntilSettled();
    }
};


// Starts from controllerCatalog(), so legal versions and the other switches keep their defaults.
// The plan list is replaced by the one given plan.
inline Json sellingCatalog(bool salesEnabled, Json plan)
{
    Json catalog = controllerCatalog();
    catalog["sales_enabled"] = salesEnabled;
    catalog["plans"] = Json::array({ std::move(plan) });
    return catalog;
}

// Price and provider product id appear only on a sellable plan. The price is 1800 minor units,
// that is 18.00 CNY.
inline Json sellingPlan(const char *code, int months, bool sellable)
{
    Json plan { { "code", code }, { "months", months }, { "sellable", sellable } };
    if (sellable) {
        plan["price"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
        plan["provider_product_id"] = "p.month";
    }
    return plan;
}

} // namespace purchasecontrollertest
