/*
 * Drives a real `PurchaseCoordinator` through restoring purchases and managing subscriptions, with
 * a scripted server, an in-memory store and a scripted purchase channel around it. A restore runs
 * as journal write, registration by POST, enumeration by the channel, then a GET that reads the
 * operation back; the tests break this chain at one step and check the shown snapshot, the stored
 * stage and the request counts together. The id `r-1` ties the journal, the replies and the
 * channel calls to one restore, so a repeated step can be told from a new operation. The later
 * tests cover the logging of management failures and the observation of orders.
 */
#include "services/payment/purchase_coordinator.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/logging/throttled_debug_printer.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_observation_section.h"
#include "services/payment/purchase_original_section.h"
#include "services/payment/purchase_restore_section.h"
#include "services/payment/subscription_manage_diagnostics.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

// Runs the query of the original operation, and reaches the restore step the retry hands over to, run as the
// retry does: busy while it runs, an access denial hidden, any other failure shown by the restore steps.
class PurchaseCoordinatorRestoreTestAccess final {
public:
    static QCoro::Task<void> query(PurchaseCoordinator &coordinator) { return coordinator.original().queryOriginal(); }
    // Takes the epoch before the first suspension and compares it afterwards, so a failure that
    // arrives once private state has been hidden is dropped instead of being shown over the hidden
    // state. The caller needs a preceding query that found the restore missing; without it the
    // step sends no POST, which several tests rely on.
    static QCoro::Task<void> retry(PurchaseCoordinator &coordinator)
    {
        PurchaseStore &store = coordinator.store();
        const qint64 epoch = store.working().privateEpoch;
        store.working().running = true;
        store.publish();
        // The failure is carried out of the handler as a pointer, so that the epoch check and the
        // choice between denial and ordinary failure happen in one place, after the awaited step
        // has ended.
        std::exception_ptr failure;
        try {
            co_await coordinator.restore().retryRestoreRegistration(epoch);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && store.isCurrentEpoch(epoch)) {
            if (isMembershipAccessDenial(failure))
                coordinator.restore().showRestoreDenial();
            else
                coordinator.restore().showRestoreRetryFailure(failure);
        }
        // Cleared outside the epoch check: even when the failure is dropped because the epoch
        // moved on, the coordinator must not stay busy.
        store.working().running = false;
        store.publish();
    }
};

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using Access = PurchaseCoordinatorRestoreTestAccess;

const QString kRestoresPath = QStringLiteral("/api/v1/payments/apple/restores");
// Ends in a slash because the operation id is appended to it; `reads()` counts just the path that
// ends in `r-1`.
const QString kOperationsPath = QStringLiteral("/api/v1/me/membership-operations/");

// A channel that restores and manages, as the App Store does; its steps are scripted by the test.
class RestoringPurchaseChannel final : public PurchaseChannelAdapter {
public:
    // The handle for one observation. It registers its listener on construction and keeps a plain
    // pointer to the channel, so the channel has to outlive it; here the fixture's shared pointer
    // keeps the channel alive.
    class Listening final : public PurchaseChannelListening {
    public:
        Listening(const RestoringPurchaseChannel *channel, ObservationListener listener)
            : m_channel(channel)
        {
            channel->m_listeners.push_back(std::move(listener));
        }
        // Empties the whole list, not just its own entry, so destroying one handle silences each
        // listener of this channel. That fits a test with one observation handle at a time.
        ~Listening() override { m_channel->m_listeners.clear(); }

    private:
        const RestoringPurchaseChannel *m_channel;
    };

    // The done listener is not kept, so this channel can't signal the end of its observation
    // stream. The method is const in the interface, which is why the listener list is mutable.
    [[nodiscard]] std::unique_ptr<PurchaseChannelListening> observe(
        ObservationListener listener, DoneListener) const override
    {
        return std::make_unique<Listening>(this, std::move(listener));
    }
    [[nodiscard]] bool supportsPurchase() const override { return true; }
    [[nodiscard]] bool supportsRestore() const override { return true; }
    [[nodiscard]] bool supportsManagement() const override { return true; }
    [[nodiscard]] QCoro::Task<void> launch(PurchaseLaunchAuthorization) const override { co_return; }
    // Records the id first, then calls the hook, then fails if told to. This order lets a test
    // count an enumeration that failed, and lets the hook read the journal as it stood when the
    // enumeration began. A set `restoreFailure` is not used up: it fails each later call too.
    [[nodiscard]] QCoro::Task<void> restorePurchases(QString operationId) const override
    {
        enumerated.push_back(operationId);
        if (onRestore)
            onRestore();
        if (restoreFailure)
            std::rethrow_exception(restoreFailure);
        // Keeps the body a coroutine, so a rethrown failure travels through the task to whoever
        // awaits it.
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> manage() const override
    {
        ++managed;
        if (manageFailure)
            std::rethrow_exception(manageFailure);
        co_return;
    }
    // Calls the listeners directly and synchronously; any asynchronous work they start is still
    // pending on return, so a test has to let the event loop settle before it checks for effects.
    void emit(const PurchaseChannelObservation &observation) const
    {
        for (const ObservationListener &listener : m_listeners)
            listener(observation);
    }

    // Ids in call order, one entry per call; an empty vector proves that the platform's restore
    // was not started.
    mutable std::vector<QString> enumerated;
    mutable int managed = 0;
    std::function<void()> onRestore;
    std::exception_ptr restoreFailure;
    std::exception_ptr manageFailure;

private:
    mutable std::vector<ObservationListener> m_listeners;
};

// Builds the result part of a reply. `active` fills the received, processed and active counts
// alike, so the numbers agree: 2 gives received 2, processed 2, active 2 and zero for expired,
// conflict and error. With the default 0 the restore found nothing. The two flags are independent
// so that tests can also build contradictory results, such as recorded but not complete.
Json restoreResult(const char *state, bool systemComplete, bool enumerationRecorded, int active = 0)
{
    return Json { { "operation_id", "r-1" }, { "state", state }, { "system_complete", systemComplete },
        { "enumeration_recorded", enumerationRecorded }, { "received_count", active }, { "processed_count", active },
        { "active_count", active }, { "expired_count", 0 }, { "conflict_count", 0 }, { "error_count", 0 } };
}

// Wraps a result in the operation that the GET returns. The operation has a state of its own
// beside the state inside the result, and the two may differ. With no result the key is left out
// altogether, not set to null.
Json restoreOperation(const char *state, std::optional<Json> result)
{
    Json operation { { "state", state }, { "operation_id", "r-1" }, { "kind", "restore_apple" } };
    if (result)
        operation["result"] = *result;
    return operation;
}

// Captures the debug log while it lives.
class DebugLogCapture final {
public:
    // Clears the shared lines before installing the handler, so lines from an earlier capture
    // don't count. Build it after the coordinator when only the actions under test should be
    // recorded.
    DebugLogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugLogCapture::capture);
    }
    // Puts the earlier handler back, since the message handler is global to the process and would
    // otherwise swallow the output of the tests that follow.
    ~DebugLogCapture() { qInstallMessageHandler(m_previous); }
    [[nodiscard]] static const QStringList &lines() { return s_lines; }

private:
    // Accepts each message type, not just debug, and passes nothing on to the earlier handler.
    static void capture(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    // Static because Qt takes a plain function pointer as handler, which can't carry an object.
    // Two captures alive at once would share, and clear, the same list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

struct RestoreCoordinatorFixture : testsupport::NetworkClientFixture {
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    // Built on `store`, so `store` has to be declared first: members are initialised in the order
    // of declaration.
    std::shared_ptr<SecurePurchaseJournal> journal = std::make_shared<SecurePurchaseJournal>(store);
    PurchaseJournalScope scope
        = PurchaseJournalScope::forSession(QStringLiteral("u1"), QStringLiteral("https://api.example.com/api/v1"));
    // Names the same user and base address as `scope`, so a record stored under `scope` belongs to
    // the session that the coordinator is given.
    PurchaseSessionScope session { SessionIdentity { 1, QStringLiteral("u1") }, QStringLiteral("prod"),
        QStringLiteral("https://api.example.com/api/v1"), QStringLiteral("prod") };
    testsupport::FakeClock coordinatorClock;
    std::shared_ptr<RestoringPurchaseChannel> channel = std::make_shared<RestoringPurchaseChannel>();
    // The default replies describe a smooth restore: registration is accepted with nothing
    // enumerated yet, then the operation reads back as succeeded with one active purchase. The
    // handlers look at these fields when a request arrives, so a test can change them between two
    // steps.
    Json registrationReply = restoreResult("processing", false, false);
    Json operationReply = restoreOperation("succeeded", restoreResult("succeeded", true, true, 1));
    // The journal stage at the moment each POST reached the server, and below it the stage at the
    // start of each enumeration; an empty optional would mean that nothing was stored by then.
    // They prove the order of write and side effect, which the final state alone can't show.
    std::vector<std::optional<QString>> stagesWhenPosted;
    std::vector<std::optional<QString>> stagesWhenEnumerated;

    RestoreCoordinatorFixture()
    {
        // A test that installs its own handler for this prefix replaces this one and with it the
        // recording of stages; it has to record the stage itself if it wants to check it.
        server.onPrefix(QStringLiteral("POST"), kRestoresPath, [this](const RecordedRequest &) {
            stagesWhenPosted.push_back(storedStage());
            return FakeResponse::envelope(registrationReply);
        });
        server.onPrefix(QStringLiteral("GET"), kOperationsPath,
            [this](const RecordedRequest &) { return FakeResponse::envelope(operationReply); });
        channel->onRestore = [this] { stagesWhenEnumerated.push_back(storedStage()); };
    }
    // Called here and not left to the base class, because the request handlers read members of
    // this struct, and those are destroyed before the base's destructor runs.
    ~RestoreCoordinatorFixture() { endRequests(); }

    // Each call makes a fresh coordinator over the same journal and server, like an app start that
    // finds what is stored. The session callback captures the fixture, so the coordinator must be
    // gone before the fixture is; declaring `f` first in a test ensures that. The id source
    // returns `r-1` each time, which matches the scripted replies.
    std::unique_ptr<PurchaseCoordinator> coordinator(std::shared_ptr<const PurchaseChannelAdapter> adapter = nullptr)
    {
        PurchaseCoordinator::Dependencies dependencies { adapter ? std::move(adapter) : channel, journal,
            std::make_shared<NetworkMembershipPurchaseRepository>(client()), scope, session, [this] { return session; },
            [] { return QStringLiteral("r-1"); }, [] { return true; } };
        return std::make_unique<PurchaseCoordinator>(std::move(dependencies), coordinatorClock);
    }
    // Reads the store directly instead of asking the coordinator, so the tests see what was really
    // persisted. Returns nothing when the key is absent; otherwise the text is decoded against
    // `scope`.
    [[nodiscard]] std::optional<PurchaseJournalRecord> stored() const
    {
        const std::optional<QString> text = store->value(purchaseJournalStorageKey(scope));
        if (!text)
            return std::nullopt;
        return PurchaseJournalRecord::decode(Json::parse(text->toStdString()), scope);
    }
    [[nodiscard]] std::optional<QString> storedStage() const
    {
        const std::optional<PurchaseJournalRecord> record = stored();
        return record ? std::optional<QString>(record->stage) : std::nullopt;
    }
    // Writes a record straight into the store, as an earlier run would have left it, so a test can
    // start from any stage. Call it before the coordinator recovers, and clear the store's call
    // list afterwards if the test counts store calls.
    void storeRecord(const char *stage, const char *orderId = nullptr)
    {
        PurchaseJournalRecord record { scope,
            PurchaseCommand(QStringLiteral("r-1"), Json { { "kind", "restore_apple" } }), QString::fromLatin1(stage),
            {}, {}, {}, {}, {}, {}, {} };
        // Set by name after construction, because the order id is optional and the remaining
        // fields keep their empty defaults.
        if (orderId)
            record.orderId = QString::fromLatin1(orderId);
        store->setValue(purchaseJournalStorageKey(scope), QString::fromStdString(record.toJson().dump()));
    }
    // Reads the journal and queries its restore once (recovering queries a held original by itself where the
    // query of the original operation reads restores).
    void recoverAndQuery(PurchaseCoordinator &coordinator)
    {
        testsupport::runTask(coordinator.original().recover());
        if (reads() == 0)
            testsupport::runTask(Access::query(coordinator));
    }
    [[nodiscard]] int posts() const { return server.requestCount(QStringLiteral("POST"), kRestoresPath); }
    [[nodiscard]] int reads() const
    {
        return server.requestCount(QStringLiteral("GET"), kOperationsPath + QStringLiteral("r-1"));
    }
};

// Follows one complete restore. The stage is `restore_registering` when the POST arrives,
// `restore_requested` when the enumeration starts and `terminal` after the read-back, so each
// outside effect has a record on disk before it happens. If the app died in between, the stored
// stage would tell how far it got.
TEST(PurchaseCoordinatorRestoreTest, JournalsTheRestoreBeforeEachStepAndReadsItsResultBack)
{
    RestoreCoordinatorFixture f;
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->restore().restore());

    ASSERT_EQ(f.posts(), 1);
    const RecordedRequest &post = f.server.requests().first();
    // The idempotency key equals the operation id in the body, so a repeated registration can be
    // recognised as the same restore.
    EXPECT_EQ(post.header("Idempotency-Key"), QByteArray("r-1"));
    EXPECT_EQ(post.json, (Json { { "kind", "restore_apple" }, { "operation_id", "r-1" } }));
    EXPECT_EQ(f.stagesWhenPosted, (std::vector<std::optional<QString>> { QStringLiteral("restore_registering") }));
    EXPECT_EQ(f.channel->enumerated, (std::vector<QString> { QStringLiteral("r-1") }));
    EXPECT_EQ(f.stagesWhenEnumerated, (std::vector<std::optional<QString>> { QStringLiteral("restore_requested") }));
    EXPECT_EQ(f.reads(), 1);

    const PurchaseSnapshot &state = coordinator->state();
    EXPECT_EQ(state.phase, PurchaseFlowPhase::delivered);
    ASSERT_TRUE(state.restoreResult);
    // The read-back reports one active purchase, which makes the outcome `restored` and the phase
    // `delivered`; a complete result with a count of 0 ends as `stopped` instead, as the table of
    // registration replies shows.
    EXPECT_EQ(state.restoreResult->outcome(), RestoreOutcome::restored);
    EXPECT_FALSE(state.restoreRecoveryReason);
    EXPECT_FALSE(state.message);
    EXPECT_FALSE(state.running);
    EXPECT_FALSE(state.querying);
    EXPECT_EQ(f.storedStage(), QStringLiteral("terminal"));
    EXPECT_FALSE(coordinator->store().canContinueRestore());
}

// The journal write comes before the request, so when it fails neither the server nor the platform
// is touched. Otherwise a restore could be running with no local record from which to find it
// again.
TEST(PurchaseCoordinatorRestoreTest, AFailedJournalWriteSendsNothing)
{
    RestoreCoordinatorFixture f;
    f.store->setFailure(InMemorySecureStore::Operation::Write, ClientError::Kind::Storage);
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->restore().restore());

    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.channel->enumerated.empty());
    // Only writes are made to fail, so this read still works and shows that no partial record was
    // left.
    EXPECT_FALSE(f.stored());
    const PurchaseSnapshot &state = coordinator->state();
    EXPECT_EQ(state.phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(state.restoreRecoveryReason, RestoreRecoveryReason::registrationUncertain);
    EXPECT_EQ(state.message, QStringLiteral("恢复结果待核验，不能确认无可恢复购买"));
    EXPECT_FALSE(state.running);
}

// Goes through the whole recovery of a lost reply: a 503 leaves the outcome open, a query finds no
// operation, one retry registers it again, and the user's continuation enumerates. The same id is
// used throughout, so no second restore comes into being.
TEST(PurchaseCoordinatorRestoreTest, ALostRegistrationReplyIsReadBackAndRegisteredAgainUnderTheSameId)
{
    RestoreCoordinatorFixture f;
    auto coordinator = f.coordinator();
    f.server.onPrefix(QStringLiteral("POST"), kRestoresPath,
        testsupport::always(FakeResponse::raw(503, QByteArrayLiteral("unavailable"))));
    testsupport::runTask(coordinator->restore().restore());
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(coordinator->state().restoreRecoveryReason, RestoreRecoveryReason::registrationUncertain);
    EXPECT_EQ(f.storedStage(), QStringLiteral("restore_registering"));
    EXPECT_TRUE(f.channel->enumerated.empty());

    // The server never got it: the query allows one registration of the same restore again.
    f.operationReply = Json { { "state", "not_found" }, { "operation_id", "r-1" } };
    testsupport::runTask(Access::query(*coordinator));
    EXPECT_EQ(coordinator->state().restoreRecoveryReason, RestoreRecoveryReason::operationNotFound);
    EXPECT_EQ(
        coordinator->state().message, QStringLiteral("当前服务未找到原恢复登记，可重试登记同一次恢复；不会新建购买。"));

    // Records the stage again, as the 503 handler took the place of the fixture's recording one.
    // The first POST therefore has no entry in `stagesWhenPosted`.
    f.server.onPrefix(QStringLiteral("POST"), kRestoresPath, [&f](const RecordedRequest &) {
        f.stagesWhenPosted.push_back(f.storedStage());
        return FakeResponse::envelope(f.registrationReply);
    });
    testsupport::runTask(Access::retry(*coordinator));
    // Counts both registrations, the one answered with 503 and the retry. The count is still 2 at
    // the end, which shows that continuing doesn't register anew.
    ASSERT_EQ(f.posts(), 2);
    EXPECT_EQ(f.server.requests().last().header("Idempotency-Key"), QByteArray("r-1"));
    EXPECT_EQ(f.server.requests().last().json->value("operation_id", ""), "r-1");
    EXPECT_EQ(f.stagesWhenPosted.back(), QStringLiteral("restore_registering"));
    // The retry stops before the enumeration; the user continues it.
    EXPECT_EQ(coordinator->state().message, QStringLiteral("原恢复登记已核验，请明确继续系统恢复"));
    EXPECT_EQ(f.storedStage(), QStringLiteral("restore_registered"));
    EXPECT_TRUE(f.channel->enumerated.empty());
    ASSERT_TRUE(coordinator->store().canContinueRestore());

    // Has to change before the continuation: the enumeration is followed by a read-back, which
    // would otherwise still get `not_found`.
    f.operationReply = restoreOperation("succeeded", restoreResult("succeeded", true, true, 1));
    testsupport::runTask(coordinator->restore().continueRestore());
    EXPECT_EQ(f.channel->enumerated, (std::vector<QString> { QStringLiteral("r-1") }));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::delivered);
    EXPECT_EQ(f.storedStage(), QStringLiteral("terminal"));
    EXPECT_EQ(f.posts(), 2);
}

// A retry may go on only after a reply that clearly belongs to this restore. Both a reply for
// another id and a lost reply leave the phase `unknown` and forbid continuing, but they give
// different reasons: `invalidResult` for the first, `registrationUncertain` for the second.
TEST(PurchaseCoordinatorRestoreTest, ARetriedRegistrationThatProvesNothingStopsBeforeTheEnumeration)
{
    struct Case {
        const char *name;
        std::function<FakeResponse()> reply;
        RestoreRecoveryReason reason;
        const char *message;
    };
    Json otherOperation = restoreResult("processing", false, false);
    otherOperation["operation_id"] = "r-other";
    const std::vector<Case> cases = {
        { "another operation's reply", [otherOperation] { return FakeResponse::envelope(otherOperation); },
            RestoreRecoveryReason::invalidResult, "恢复登记返回的数据不一致，请查询原操作；本次未继续系统恢复。" },
        { "the reply is lost", [] { return FakeResponse::raw(503, QByteArrayLiteral("down")); },
            RestoreRecoveryReason::registrationUncertain,
            "本次恢复登记结果尚未确认，请查询原操作；本次未继续系统恢复。" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RestoreCoordinatorFixture f;
        // Seeded as `restore_requested`, yet the test later expects `restore_registering`: the
        // retry moves the stage back before it sends the POST, so the journal again says that a
        // registration is open.
        f.storeRecord("restore_requested");
        f.operationReply = Json { { "state", "not_found" }, { "operation_id", "r-1" } };
        f.server.onPrefix(
            QStringLiteral("POST"), kRestoresPath, [reply = c.reply](const RecordedRequest &) { return reply(); });
        auto coordinator = f.coordinator();
        f.recoverAndQuery(*coordinator);
        testsupport::runTask(Access::retry(*coordinator));

        EXPECT_EQ(f.posts(), 1);
        EXPECT_EQ(f.storedStage(), QStringLiteral("restore_registering"));
        EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
        EXPECT_EQ(coordinator->state().restoreRecoveryReason, c.reason);
        EXPECT_EQ(coordinator->state().message, QString::fromUtf8(c.message));
        EXPECT_FALSE(coordinator->store().canContinueRestore());
        EXPECT_TRUE(f.channel->enumerated.empty());
        // The flag went with the retry: a second one needs a query that finds the restore missing again.
        testsupport::runTask(Access::retry(*coordinator));
        EXPECT_EQ(f.posts(), 1);
    }
}

// Reading the operation back is enough to settle a registration whose reply was lost, so no second
// POST is sent. The system restore still doesn't start by itself: the stage becomes
// `restore_registered` and `canContinueRestore()` turns true, and the enumeration waits for the
// user.
TEST(PurchaseCoordinatorRestoreTest, ARegistrationReadBackAsAcceptedWaitsForAnExplicitContinuation)
{
    RestoreCoordinatorFixture f;
    f.storeRecord("restore_registering");
    // The operation's own `succeeded` doesn't end the restore, because the result inside it is
    // merely `accepted` with both flags false.
    f.operationReply = restoreOperation("succeeded", restoreResult("accepted", false, false));
    auto coordinator = f.coordinator();
    f.recoverAndQuery(*coordinator);

    EXPECT_EQ(coordinator->state().message, QStringLiteral("原恢复登记已核验，请明确继续系统恢复"));
    EXPECT_EQ(f.storedStage(), QStringLiteral("restore_registered"));
    EXPECT_TRUE(coordinator->store().canContinueRestore());
    EXPECT_EQ(f.posts(), 0);
    EXPECT_TRUE(f.channel->enumerated.empty());
}

// The reply to the POST alone decides in these cases, hence no read and no enumeration. A reply
// that contradicts itself or names another operation leaves the stage at `restore_registering`, so
// it can still be queried. A failed registration, or a restore already enumerated, closes the
// record as `terminal`.
TEST(PurchaseCoordinatorRestoreTest, RegistrationRepliesDecideWhatFollows)
{
    struct Case {
        const char *name;
        Json reply;
        PurchaseFlowPhase phase;
        std::optional<RestoreRecoveryReason> reason;
        const char *message;
        const char *stage;
    };
    Json otherOperation = restoreResult("processing", false, false);
    otherOperation["operation_id"] = "r-other";
    const char *inconsistent = "恢复登记返回的数据不一致，请查询原操作或查看购买帮助。";
    // The flags decide along with the state: `succeeded` with one purchase is still refused when
    // `enumeration_recorded` is true but `system_complete` is false. With both true and a count of
    // 0 the restore is finished, with no recovery reason and no message.
    const std::vector<Case> cases = {
        { "another operation's reply", otherOperation, PurchaseFlowPhase::unknown, RestoreRecoveryReason::invalidResult,
            inconsistent, "restore_registering" },
        { "recorded but not complete", restoreResult("succeeded", false, true, 1), PurchaseFlowPhase::unknown,
            RestoreRecoveryReason::invalidResult, inconsistent, "restore_registering" },
        { "an unknown state", restoreResult("unknown", false, false), PurchaseFlowPhase::unknown,
            RestoreRecoveryReason::invalidResult, inconsistent, "restore_registering" },
        { "registration failed", restoreResult("failed", false, false), PurchaseFlowPhase::stopped,
            RestoreRecoveryReason::registrationFailed, "恢复登记失败，请查看购买帮助；本次未继续系统恢复", "terminal" },
        { "enumerated already, nothing to restore", restoreResult("succeeded", true, true), PurchaseFlowPhase::stopped,
            std::nullopt, nullptr, "terminal" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RestoreCoordinatorFixture f;
        f.registrationReply = c.reply;
        auto coordinator = f.coordinator();
        testsupport::runTask(coordinator->restore().restore());

        const PurchaseSnapshot &state = coordinator->state();
        EXPECT_EQ(state.phase, c.phase);
        EXPECT_EQ(state.restoreRecoveryReason, c.reason);
        // A null message in the table stands for no message at all, which is not the same as an
        // empty one.
        EXPECT_EQ(state.message, c.message ? std::optional<QString>(QString::fromUtf8(c.message)) : std::nullopt);
        EXPECT_EQ(f.storedStage(), QString::fromLatin1(c.stage));
        EXPECT_TRUE(f.channel->enumerated.empty());
        EXPECT_EQ(f.reads(), 0);
        EXPECT_FALSE(coordinator->store().canContinueRestore());
    }
}

// A platform failure doesn't prove that nothing was restored, so the stage stays at
// `restore_requested` and the outcome is uncertain rather than failed. No read follows by itself;
// an explicit query has to open the way to continue.
TEST(PurchaseCoordinatorRestoreTest, AFailedEnumerationLeavesTheSystemRestoreUncertain)
{
    RestoreCoordinatorFixture f;
    f.channel->restoreFailure = std::make_exception_ptr(PlatformChannelError(
        PlatformChannelError::Kind::platform, QStringLiteral("restore_failed"), QStringLiteral("x")));
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->restore().restore());
    EXPECT_EQ(f.storedStage(), QStringLiteral("restore_requested"));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(coordinator->state().restoreRecoveryReason, RestoreRecoveryReason::systemRestoreUncertain);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("恢复结果待核验，不能确认无可恢复购买"));
    EXPECT_FALSE(coordinator->state().restoreResult);
    EXPECT_EQ(f.reads(), 0);

    // Read back as registered and not yet enumerated, it may be continued; the same failure then says so.
    f.operationReply = restoreOperation("succeeded", restoreResult("processing", false, false));
    testsupport::runTask(Access::query(*coordinator));
    EXPECT_EQ(coordinator->state().message, QStringLiteral("上次系统恢复尚未完成，可继续同一次恢复，不会新建购买。"));
    ASSERT_TRUE(coordinator->store().canContinueRestore());
    // The scripted failure is still set, so the continuation fails as well. It enumerates a second
    // time under the same registration, which is why the POST count stays 1, and its message
    // differs from the one after the first attempt.
    testsupport::runTask(coordinator->restore().continueRestore());
    EXPECT_EQ(f.channel->enumerated.size(), 2U);
    EXPECT_EQ(coordinator->state().restoreRecoveryReason, RestoreRecoveryReason::systemRestoreUncertain);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("系统恢复结果待核验，请查询原操作"));
    EXPECT_FALSE(coordinator->state().running);
    EXPECT_EQ(f.posts(), 1);
}

// Starts each case from a stored stage and one scripted answer. The answer is accepted only if its
// kind, its state and its result agree with each other. Just a clear rejection closes the record
// here; in the other cases the stored stage stays as it was, so the restore can be queried later.
TEST(PurchaseCoordinatorRestoreTest, TheRestoreOperationReadBackIsCheckedAgainstTheJournal)
{
    struct Case {
        const char *name;
        const char *stage;
        std::function<FakeResponse()> reply;
        PurchaseFlowPhase phase;
        std::optional<RestoreRecoveryReason> reason;
        const char *message;
        const char *storedStage;
        bool retryable;
    };
    // Turns a JSON operation into a reply function. The inner lambda copies the operation, so the
    // function stays valid when it is stored in the table and called later.
    const auto answer = [](Json operation) { return [operation] { return FakeResponse::envelope(operation); }; };
    Json otherKind = restoreOperation("processing", std::nullopt);
    otherKind["kind"] = "create_purchase_intent";
    Json notFoundWithResult = restoreOperation("not_found", restoreResult("processing", false, false));
    // The operation is still `processing` while its result claims to have `succeeded`. A final
    // result can't belong to an open operation, so this counts as inconsistent data.
    Json earlyFinal = restoreOperation("processing", restoreResult("succeeded", true, false, 1));
    const char *queryInconsistent = "恢复结果数据不一致，暂不能继续恢复；请查询原操作或查看购买帮助。";
    const std::vector<Case> cases = {
        { "not found while requested", "restore_requested",
            answer(Json { { "state", "not_found" }, { "operation_id", "r-1" } }), PurchaseFlowPhase::unknown,
            RestoreRecoveryReason::operationNotFound, "当前服务未找到原恢复登记，可重试登记同一次恢复；不会新建购买。",
            "restore_requested", true },
        { "not found after the end", "terminal", answer(Json { { "state", "not_found" }, { "operation_id", "r-1" } }),
            PurchaseFlowPhase::unknown, RestoreRecoveryReason::operationNotFound,
            "当前服务未找到原恢复登记，请核对当前账号和服务环境，或查看购买帮助。", "terminal", false },
        { "unknown", "restore_requested", answer(restoreOperation("unknown", std::nullopt)), PurchaseFlowPhase::unknown,
            RestoreRecoveryReason::operationUnknown, "当前服务尚不能确认原恢复登记状态，请稍后查询原操作。",
            "restore_requested", false },
        { "no result", "restore_enumerated", answer(restoreOperation("succeeded", std::nullopt)),
            PurchaseFlowPhase::unknown, RestoreRecoveryReason::missingResult,
            "原恢复操作缺少核验结果，请稍后查询原操作或查看购买帮助。", "restore_enumerated", false },
        { "rejected", "restore_requested", answer(restoreOperation("rejected", std::nullopt)),
            PurchaseFlowPhase::stopped, std::nullopt, "恢复请求已被拒绝，请查看最新条件", "terminal", false },
        { "another kind", "restore_requested", answer(otherKind), PurchaseFlowPhase::unknown,
            RestoreRecoveryReason::invalidResult, queryInconsistent, "restore_requested", false },
        { "a result in an undecided state", "restore_requested", answer(notFoundWithResult), PurchaseFlowPhase::unknown,
            RestoreRecoveryReason::invalidResult, queryInconsistent, "restore_requested", false },
        { "a final result of an open operation", "restore_enumerated", answer(earlyFinal), PurchaseFlowPhase::unknown,
            RestoreRecoveryReason::invalidResult, queryInconsistent, "restore_enumerated", false },
        { "the network failed", "restore_requested", [] { return FakeResponse::raw(503, QByteArrayLiteral("down")); },
            PurchaseFlowPhase::unknown, RestoreRecoveryReason::queryFailed,
            "恢复结果读取失败，请检查网络后查询原操作或查看购买帮助。", "restore_requested", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RestoreCoordinatorFixture f;
        f.storeRecord(c.stage);
        f.server.onPrefix(
            QStringLiteral("GET"), kOperationsPath, [reply = c.reply](const RecordedRequest &) { return reply(); });
        auto coordinator = f.coordinator();
        f.recoverAndQuery(*coordinator);

        const PurchaseSnapshot &state = coordinator->state();
        EXPECT_EQ(f.reads(), 1);
        EXPECT_EQ(state.phase, c.phase);
        EXPECT_EQ(state.restoreRecoveryReason, c.reason);
        EXPECT_EQ(state.message, QString::fromUtf8(c.message));
        EXPECT_EQ(f.storedStage(), QString::fromLatin1(c.storedStage));
        EXPECT_FALSE(state.restoreResult);
        EXPECT_FALSE(state.pendingOperationId);
        EXPECT_FALSE(state.querying);
        // The error is kept for an inconsistent answer or a failed request only. Answers such as
        // `not_found` or `unknown` are valid replies, so they give a reason but no `queryError`.
        EXPECT_EQ(bool(state.queryError),
            c.reason == RestoreRecoveryReason::invalidResult || c.reason == RestoreRecoveryReason::queryFailed);

        // Only a restore the server lost while one of its stages was stored may be registered again.
        testsupport::runTask(Access::retry(*coordinator));
        // The stage matters as well as the answer: `not_found` allows one POST from
        // `restore_requested`, but none from `terminal`, though the reason is the same. This comes
        // after the stage checks because a retry changes the stored stage.
        EXPECT_EQ(f.posts(), c.retryable ? 1 : 0);
    }
}

// Completion needs both sides. With stage `restore_enumerated` and the server's `system_complete`
// true, the shown result is complete and the record becomes `terminal`. With stage
// `restore_registering` the same flag is shown as false and the stage stays, although the count of
// 2 is there in both replies.
TEST(PurchaseCoordinatorRestoreTest, AFinishedEnumerationShowsItsResultAndEndsTheRecord)
{
    struct Case {
        const char *name;
        const char *stage;
        Json result;
        bool systemComplete;
        const char *storedStage;
    };
    const std::vector<Case> cases = {
        { "enumerated here, the server's count complete", "restore_enumerated",
            restoreResult("succeeded", true, false, 2), true, "terminal" },
        // The platform never confirmed its enumeration here: the server's word alone does not complete it.
        { "still requested here", "restore_registering", restoreResult("processing", true, false, 2), false,
            "restore_registering" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RestoreCoordinatorFixture f;
        f.storeRecord(c.stage);
        // The operation's state follows the result's state in each case, `succeeded` with
        // `succeeded` and `processing` with `processing`, so that neither is refused as
        // inconsistent. The stage is compared as a `std::string` because comparing two `const char
        // *` would compare addresses.
        f.operationReply
            = restoreOperation(std::string(c.stage) == "restore_enumerated" ? "succeeded" : "processing", c.result);
        auto coordinator = f.coordinator();
        f.recoverAndQuery(*coordinator);

        const PurchaseSnapshot &state = coordinator->state();
        ASSERT_TRUE(state.restoreResult);
        EXPECT_EQ(state.restoreResult->systemComplete, c.systemComplete);
        EXPECT_FALSE(state.restoreResult->enumerationRecorded);
        EXPECT_FALSE(state.restoreRecoveryReason);
        EXPECT_EQ(f.storedStage(), QString::fromLatin1(c.storedStage));
    }
}

// A denial on registration moves the epoch on and wipes the record, the result, the observed order
// and the recovery flag from the snapshot, leaving only the reason and its message. The visibility
// callback returns true here, so a false answer afterwards comes from the wipe and not from the
// screen.
TEST(PurchaseCoordinatorRestoreTest, AnAccessDenialHidesEveryPrivateFact)
{
    RestoreCoordinatorFixture f;
    f.server.onPrefix(QStringLiteral("POST"), kRestoresPath,
        testsupport::always(FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权访问" } })));
    auto coordinator = f.coordinator();
    coordinator->observation().startObserving(QStringLiteral("o-1"), [] { return true; });
    testsupport::runTask(coordinator->restore().restore());

    const PurchaseSnapshot &state = coordinator->state();
    EXPECT_EQ(state.privateEpoch, 1);
    EXPECT_EQ(state.phase, PurchaseFlowPhase::idle);
    EXPECT_EQ(state.restoreRecoveryReason, RestoreRecoveryReason::permissionDenied);
    EXPECT_EQ(state.message, QStringLiteral("当前账号无法读取原购买记录，请重新核对账号与访问权限"));
    EXPECT_FALSE(state.record);
    EXPECT_FALSE(state.restoreResult);
    EXPECT_FALSE(state.observedOrderId);
    EXPECT_FALSE(state.running);
    EXPECT_FALSE(coordinator->store().recoveryReady());
    EXPECT_FALSE(coordinator->observation().orderObservationVisible());
    // The journal keeps the restore; the next action reads it again and finds it unresolved.
    EXPECT_EQ(f.storedStage(), QStringLiteral("restore_registering"));
    f.operationReply = Json { { "state", "not_found" }, { "operation_id", "r-1" } };
    // With recovery no longer ready, this call reads the journal first and finds the old restore.
    // It therefore sends no new registration, and the POST count stays at 1.
    testsupport::runTask(coordinator->restore().restore());
    EXPECT_TRUE(coordinator->store().recoveryReady());
    EXPECT_EQ(f.posts(), 1);
}

// Hides the state from inside the POST handler, so the reply is sure to arrive after the hiding.
// The reply is a good one that would normally lead to `restore_registered` and an enumeration; the
// unchanged stage and the empty list show that the running action gave up on it.
TEST(PurchaseCoordinatorRestoreTest, ARestoreInFlightWhenPrivateStateIsHiddenWritesAndShowsNothingMore)
{
    RestoreCoordinatorFixture f;
    auto coordinator = f.coordinator();
    int notificationsSince = 0;
    bool hidden = false;
    f.server.onPrefix(QStringLiteral("POST"), kRestoresPath, [&](const RecordedRequest &) {
        // Set before the hiding, so that the notification which the hiding sends is itself
        // counted.
        hidden = true;
        coordinator->hidePrivateState();
        return FakeResponse::envelope(f.registrationReply);
    });
    QObject::connect(&coordinator->store(), &StateHolderBase::stateChanged, [&] { notificationsSince += hidden ? 1 : 0; });
    testsupport::runTask(coordinator->restore().restore());

    ASSERT_TRUE(hidden);
    EXPECT_EQ(f.storedStage(), QStringLiteral("restore_registering"));
    EXPECT_TRUE(f.channel->enumerated.empty());
    const PurchaseSnapshot &state = coordinator->state();
    EXPECT_FALSE(state.restoreResult);
    EXPECT_FALSE(state.message);
    EXPECT_FALSE(state.record);
    EXPECT_FALSE(state.running);
    EXPECT_FALSE(coordinator->store().recoveryReady());
    EXPECT_FALSE(coordinator->store().canContinueRestore());
    EXPECT_EQ(notificationsSince, 2); // the hiding, then the end of the action
}

// The stored stage is one that a restoring channel could continue from, so the idle snapshot and
// the false `canContinueRestore()` come from the channel and not from an empty journal. The store
// must see no calls at all, which is why the seeding write is cleared first.
TEST(PurchaseCoordinatorRestoreTest, OnTheDisabledChannelNothingIsWrittenSentOrLogged)
{
    RestoreCoordinatorFixture f;
    f.storeRecord("restore_registered");
    f.store->clearCalls();
    auto coordinator = f.coordinator(std::make_shared<DisabledPurchaseChannelAdapter>());
    DebugLogCapture log;
    testsupport::runTask(coordinator->restore().restore());
    testsupport::runTask(coordinator->restore().continueRestore());
    testsupport::runTask(coordinator->restore().manage());

    EXPECT_TRUE(f.store->calls().isEmpty());
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(DebugLogCapture::lines().isEmpty());
    EXPECT_FALSE(coordinator->store().canContinueRestore());
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::idle);
    EXPECT_FALSE(coordinator->state().message);
}

// The user gets a fixed message, while the log gets the error's type, code and chosen details. Of
// the four details given, `stage` and `native_code` are logged; `domain` is dropped because it is
// a boolean, `other` because it isn't a known key, and the error's message text doesn't appear in
// that line either.
TEST(PurchaseCoordinatorRestoreTest, AFailedSubscriptionManagementIsLoggedAndShown)
{
    RestoreCoordinatorFixture f;
    f.channel->manageFailure = std::make_exception_ptr(PlatformChannelError(PlatformChannelError::Kind::platform,
        QStringLiteral("manage_failed"), QStringLiteral("secret text"),
        Json { { "stage", "show_sheet" }, { "native_code", 2 }, { "domain", true }, { "other", "x" } }));
    auto coordinator = f.coordinator();
    DebugLogCapture log;
    testsupport::runTask(coordinator->restore().manage());

    EXPECT_EQ(f.channel->managed, 1);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("订阅管理暂不可用，请稍后重试"));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::idle);
    EXPECT_FALSE(coordinator->state().running);
    // The lines go through the process's throttled printer: they may wait for its next period.
    testsupport::runUntil([] { return DebugLogCapture::lines().size() >= 2; });
    ASSERT_EQ(DebugLogCapture::lines().size(), 2);
    EXPECT_EQ(DebugLogCapture::lines().first(),
        QStringLiteral("[MembershipSubscription] manage failed: {type: PlatformChannelError, code: manage_failed, "
                       "stage: show_sheet, native_code: 2}"));
    // Only the start is compared, since what follows the line break is a stack that differs
    // between builds.
    EXPECT_TRUE(DebugLogCapture::lines().last().startsWith(QStringLiteral("[MembershipSubscription] manage\n")));
}

// Checks the text made for each kind of error. The code appears for `Kind::platform` but not for
// `missingHandler`, details that aren't an object are ignored, and the keys come out in a fixed
// order whatever order they were given in. A thrown value of an unrelated type, here the int 42,
// becomes `unknown`.
TEST(PurchaseCoordinatorRestoreTest, ManagementFailureDetailsNameTheErrorOnly)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        const char *details;
    };
    const std::vector<Case> cases = {
        { "no native side",
            std::make_exception_ptr(PlatformChannelError(
                PlatformChannelError::Kind::missingHandler, QStringLiteral("missing"), QStringLiteral("m"))),
            "{type: PlatformChannelError}" },
        { "a native refusal with every detail",
            std::make_exception_ptr(
                PlatformChannelError(PlatformChannelError::Kind::platform, QStringLiteral("c"), QStringLiteral("m"),
                    Json { { "underlying_code", -7 }, { "underlying_domain", "NSURLErrorDomain" }, { "native_code", 3 },
                        { "domain", "SKErrorDomain" }, { "stage", "open" } })),
            "{type: PlatformChannelError, code: c, stage: open, domain: SKErrorDomain, native_code: 3, "
            "underlying_domain: NSURLErrorDomain, underlying_code: -7}" },
        { "details that are no map",
            std::make_exception_ptr(PlatformChannelError(
                PlatformChannelError::Kind::platform, QStringLiteral("c"), QStringLiteral("m"), Json::array({ 1 }))),
            "{type: PlatformChannelError, code: c}" },
        { "an API failure", std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("m"))),
            "{type: ApiException}" },
        { "no payment on this desktop", std::make_exception_ptr(paymentUnavailableError()),
            "{type: PaymentUnavailableException}" },
        { "something else", std::make_exception_ptr(42), "{type: unknown}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subscriptionManageFailureDetails(c.error), QString::fromUtf8(c.details));
    }
}

// A run of failures is throttled like the checkout trace: what passes the printer's budget waits for its next
// period, in order, and nothing is lost.
TEST(PurchaseCoordinatorRestoreTest, ManagementFailuresAreThrottledWithoutLosingALine)
{
    using namespace std::chrono_literals;
    QStringList written;
    {
        // One failure makes a line of 55 characters and a stack entry of 40, together 95; the next
        // failure's first line would bring that to 150, past the budget of 120. So two entries are
        // written and four wait. The period of one hour can't pass during the test.
        ThrottledDebugPrinter printer([&](const QString &line) { written.append(line); }, 120, 1h);
        for (int i = 0; i < 3; ++i)
            logSubscriptionManageFailure(std::make_exception_ptr(42), QStringLiteral("#%1 frame").arg(i), printer);
        EXPECT_EQ(written.size(), 2) << "a failure and its stack fit in the budget";
        EXPECT_EQ(printer.waiting(), 4);
    }
    // All six are there once the printer has gone out of scope, so its destruction writes what was
    // still waiting, in the original order.
    ASSERT_EQ(written.size(), 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(written.at(2 * i), QStringLiteral("[MembershipSubscription] manage failed: {type: unknown}"));
        EXPECT_EQ(written.at(2 * i + 1), QStringLiteral("[MembershipSubscription] manage\n#%1 frame").arg(i));
    }
}

// Starting a second observation replaces the first, and each gets its own id. Stopping with the
// old id must change nothing, or a screen that closes late would end the observation of the screen
// that came after it. The visibility callback is asked on every query and not remembered, so
// flipping `visible` shows at once.
TEST(PurchaseCoordinatorRestoreTest, OnlyTheCurrentObservationIsStoppedAndItsVisibilityAsked)
{
    RestoreCoordinatorFixture f;
    auto coordinator = f.coordinator();
    EXPECT_FALSE(coordinator->observation().orderObservationVisible());
    const quint64 first = coordinator->observation().startObserving(QStringLiteral("o-1"));
    EXPECT_FALSE(coordinator->observation().orderObservationVisible()); // no callback: the screen did not say it is visible
    bool visible = true;
    const quint64 second = coordinator->observation().startObserving(QStringLiteral("o-2"), [&visible] { return visible; });
    EXPECT_NE(first, second);
    EXPECT_TRUE(coordinator->observation().orderObservationVisible());
    visible = false;
    EXPECT_FALSE(coordinator->observation().orderObservationVisible());

    visible = true;
    coordinator->observation().stopObserving(first);
    EXPECT_TRUE(coordinator->observation().orderObservationVisible());
    coordinator->observation().stopObserving(second);
    EXPECT_FALSE(coordinator->observation().orderObservationVisible());
}

// An observation counts only if the user's scope and the order both match and the private state is
// still shown. The first two events fail on one of these each; the third matches in scope and
// order but comes after the hiding.
TEST(PurchaseCoordinatorRestoreTest, ObservationsOfAnotherScopeOrOrderTriggerNothing)
{
    RestoreCoordinatorFixture f;
    f.storeRecord("restore_requested", "o-1");
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->original().recover());
    // Recovery may already have sent a query and has used the store, so both records are emptied
    // to leave only what the events cause.
    f.server.clear();
    f.store->clearCalls();

    const PurchaseJournalScope otherScope = PurchaseJournalScope::forSession(QStringLiteral("u2"), f.scope.base());
    f.channel->emit(PurchaseChannelObservation { otherScope, QStringLiteral("o-1") });
    f.channel->emit(PurchaseChannelObservation { f.scope, QStringLiteral("o-9") });
    coordinator->hidePrivateState();
    f.channel->emit(PurchaseChannelObservation { f.scope, QStringLiteral("o-1") });
    // Gives any work started by the events time to finish; without it the empty lists could just
    // mean that the work had not run yet.
    testsupport::runUntilSettled();

    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.store->calls().isEmpty());
    EXPECT_FALSE(coordinator->state().querying);
}

} // namespace
