#include "services/payment/purchase_coordinator.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/membership/membership_purchase_repository.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/subscription_manage_diagnostics.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kRestoresPath = QStringLiteral("/api/v1/payments/apple/restores");
const QString kOperationsPath = QStringLiteral("/api/v1/me/membership-operations/");

// A channel that restores and manages, as the App Store does; its steps are scripted by the test.
class RestoringPurchaseChannel final : public PurchaseChannelAdapter {
public:
    class Listening final : public PurchaseChannelListening {
    public:
        Listening(const RestoringPurchaseChannel *channel, ObservationListener listener)
            : m_channel(channel)
        {
            channel->m_listeners.push_back(std::move(listener));
        }
        ~Listening() override { m_channel->m_listeners.clear(); }

    private:
        const RestoringPurchaseChannel *m_channel;
    };

    [[nodiscard]] std::unique_ptr<PurchaseChannelListening> observe(
        ObservationListener listener, DoneListener) const override
    {
        return std::make_unique<Listening>(this, std::move(listener));
    }
    [[nodiscard]] bool supportsPurchase() const override { return true; }
    [[nodiscard]] bool supportsRestore() const override { return true; }
    [[nodiscard]] bool supportsManagement() const override { return true; }
    [[nodiscard]] QCoro::Task<void> launch(PurchaseLaunchAuthorization) const override { co_return; }
    [[nodiscard]] QCoro::Task<void> restorePurchases(QString operationId) const override
    {
        enumerated.push_back(operationId);
        if (onRestore)
            onRestore();
        if (restoreFailure)
            std::rethrow_exception(restoreFailure);
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> manage() const override
    {
        ++managed;
        if (manageFailure)
            std::rethrow_exception(manageFailure);
        co_return;
    }
    void emit(const PurchaseChannelObservation &observation) const
    {
        for (const ObservationListener &listener : m_listeners)
            listener(observation);
    }

    mutable std::vector<QString> enumerated;
    mutable int managed = 0;
    std::function<void()> onRestore;
    std::exception_ptr restoreFailure;
    std::exception_ptr manageFailure;

private:
    mutable std::vector<ObservationListener> m_listeners;
};

Json restoreResult(const char *state, bool systemComplete, bool enumerationRecorded, int active = 0)
{
    return Json { { "operation_id", "r-1" }, { "state", state }, { "system_complete", systemComplete },
        { "enumeration_recorded", enumerationRecorded }, { "received_count", active }, { "processed_count", active },
        { "active_count", active }, { "expired_count", 0 }, { "conflict_count", 0 }, { "error_count", 0 } };
}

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
    DebugLogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugLogCapture::capture);
    }
    ~DebugLogCapture() { qInstallMessageHandler(m_previous); }
    [[nodiscard]] static const QStringList &lines() { return s_lines; }

private:
    static void capture(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

struct RestoreCoordinatorFixture : testsupport::NetworkClientFixture {
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SecurePurchaseJournal> journal = std::make_shared<SecurePurchaseJournal>(store);
    PurchaseJournalScope scope
        = PurchaseJournalScope::forSession(QStringLiteral("u1"), QStringLiteral("https://api.example.com/api/v1"));
    PurchaseSessionScope session { SessionIdentity { 1, QStringLiteral("u1") }, QStringLiteral("prod"),
        QStringLiteral("https://api.example.com/api/v1"), QStringLiteral("prod") };
    testsupport::FakeClock coordinatorClock;
    std::shared_ptr<RestoringPurchaseChannel> channel = std::make_shared<RestoringPurchaseChannel>();
    Json registrationReply = restoreResult("processing", false, false);
    Json operationReply = restoreOperation("succeeded", restoreResult("succeeded", true, true, 1));
    std::vector<std::optional<QString>> stagesWhenPosted;
    std::vector<std::optional<QString>> stagesWhenEnumerated;

    RestoreCoordinatorFixture()
    {
        server.onPrefix(QStringLiteral("POST"), kRestoresPath, [this](const RecordedRequest &) {
            stagesWhenPosted.push_back(storedStage());
            return FakeResponse::envelope(registrationReply);
        });
        server.onPrefix(QStringLiteral("GET"), kOperationsPath,
            [this](const RecordedRequest &) { return FakeResponse::envelope(operationReply); });
        channel->onRestore = [this] { stagesWhenEnumerated.push_back(storedStage()); };
    }
    ~RestoreCoordinatorFixture() { endRequests(); }

    std::unique_ptr<PurchaseCoordinator> coordinator(std::shared_ptr<const PurchaseChannelAdapter> adapter = nullptr)
    {
        PurchaseCoordinator::Dependencies dependencies { adapter ? std::move(adapter) : channel, journal,
            std::make_shared<NetworkMembershipPurchaseRepository>(client()), scope, session, [this] { return session; },
            [] { return QStringLiteral("r-1"); }, [] { return true; } };
        return std::make_unique<PurchaseCoordinator>(std::move(dependencies), coordinatorClock);
    }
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
    void storeRecord(const char *stage, const char *orderId = nullptr)
    {
        PurchaseJournalRecord record { scope,
            PurchaseCommand(QStringLiteral("r-1"), Json { { "kind", "restore_apple" } }), QString::fromLatin1(stage),
            {}, {}, {}, {}, {}, {}, {} };
        if (orderId)
            record.orderId = QString::fromLatin1(orderId);
        store->setValue(purchaseJournalStorageKey(scope), QString::fromStdString(record.toJson().dump()));
    }
    [[nodiscard]] int posts() const { return server.requestCount(QStringLiteral("POST"), kRestoresPath); }
    [[nodiscard]] int reads() const
    {
        return server.requestCount(QStringLiteral("GET"), kOperationsPath + QStringLiteral("r-1"));
    }
};

TEST(PurchaseCoordinatorRestoreTest, AFailedSubscriptionManagementIsLoggedAndShown)
{
    RestoreCoordinatorFixture f;
    f.channel->manageFailure = std::make_exception_ptr(PlatformChannelError(PlatformChannelError::Kind::platform,
        QStringLiteral("manage_failed"), QStringLiteral("secret text"),
        Json { { "stage", "show_sheet" }, { "native_code", 2 }, { "domain", true }, { "other", "x" } }));
    auto coordinator = f.coordinator();
    DebugLogCapture log;
    testsupport::runTask(coordinator->manage());

    EXPECT_EQ(f.channel->managed, 1);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("订阅管理暂不可用，请稍后重试"));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::idle);
    EXPECT_FALSE(coordinator->state().running);
    ASSERT_EQ(DebugLogCapture::lines().size(), 2);
    EXPECT_EQ(DebugLogCapture::lines().first(),
        QStringLiteral("[MembershipSubscription] manage failed: {type: PlatformChannelError, code: manage_failed, "
                       "stage: show_sheet, native_code: 2}"));
    EXPECT_TRUE(DebugLogCapture::lines().last().startsWith(QStringLiteral("[MembershipSubscription] manage\n")));
}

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
        { "something else", std::make_exception_ptr(42), "{type: unknown}" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subscriptionManageFailureDetails(c.error), QString::fromUtf8(c.details));
    }
}

TEST(PurchaseCoordinatorRestoreTest, OnlyTheCurrentObservationIsStoppedAndItsVisibilityAsked)
{
    RestoreCoordinatorFixture f;
    auto coordinator = f.coordinator();
    EXPECT_FALSE(coordinator->orderObservationVisible());
    const quint64 first = coordinator->startObserving(QStringLiteral("o-1"));
    EXPECT_FALSE(coordinator->orderObservationVisible()); // no callback: the screen did not say it is visible
    bool visible = true;
    const quint64 second = coordinator->startObserving(QStringLiteral("o-2"), [&visible] { return visible; });
    EXPECT_NE(first, second);
    EXPECT_TRUE(coordinator->orderObservationVisible());
    visible = false;
    EXPECT_FALSE(coordinator->orderObservationVisible());

    visible = true;
    coordinator->stopObserving(first);
    EXPECT_TRUE(coordinator->orderObservationVisible());
    coordinator->stopObserving(second);
    EXPECT_FALSE(coordinator->orderObservationVisible());
}

TEST(PurchaseCoordinatorRestoreTest, ObservationsOfAnotherScopeOrOrderTriggerNothing)
{
    RestoreCoordinatorFixture f;
    f.storeRecord("restore_requested", "o-1");
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->recover());
    f.server.clear();
    f.store->clearCalls();

    const PurchaseJournalScope otherScope = PurchaseJournalScope::forSession(QStringLiteral("u2"), f.scope.base());
    f.channel->emit(PurchaseChannelObservation { otherScope, QStringLiteral("o-1") });
    f.channel->emit(PurchaseChannelObservation { f.scope, QStringLiteral("o-9") });
    coordinator->hidePrivateState();
    f.channel->emit(PurchaseChannelObservation { f.scope, QStringLiteral("o-1") });
    testsupport::runUntilSettled();

    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.store->calls().isEmpty());
    EXPECT_FALSE(coordinator->state().querying);
}

} // namespace
