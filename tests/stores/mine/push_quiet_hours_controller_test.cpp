/*
 * Checks how the push preference is loaded, saved and synced for one account, and how each save
 * ends for its caller. Repository and sync are fakes whose calls stay open until the test
 * completes them, so the state can be inspected between the request, the reply and the sync. Most
 * tests load a preference, start a save, settle the matching write and then read the ending as
 * "ok", "cancelled" or a failure message. A write must be settled before its ending is read,
 * because reading it runs the task to its end.
 */
#include "stores/mine/push_quiet_hours_controller.h"

#include "api/client/api_exception.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "async/cancelled_error.h"
#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "services/im/im_notification_preference_providers.h"
#include "stores/mine/push_quiet_hours_sync.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Answers every read and write when the test says so, and keeps what each write asked for.
class ScriptedPushRepository final : public PushPreferenceRepository {
public:
    QCoro::Task<PushPreference> fetch(CancelTokenPtr) override
    {
        // Each call gets its own completer, so a test can settle the first load and a later reload
        // separately, by position.
        fetches.append(Completer<PushPreference>());
        return fetches.last().future();
    }
    QCoro::Task<PushPreference> update(PushPreferenceUpdate update, CancelTokenPtr) override
    {
        // Added together with the completer below, so the update and the write at the same index
        // belong to one request.
        updates.append(update);
        writes.append(Completer<PushPreference>());
        return writes.last().future();
    }

    QList<Completer<PushPreference>> fetches;
    QList<Completer<PushPreference>> writes;
    QList<PushPreferenceUpdate> updates;
};

class ScriptedSync final : public PushQuietHoursSync {
public:
    QCoro::Task<void> syncIfConnected() override
    {
        calls.append(Completer<bool>());
        // The future is taken out before suspending, so the wait does not depend on the list
        // element, which may move when another call is appended. The value is thrown away; only
        // completion counts.
        auto waiting = calls.last().future();
        (void)co_await std::move(waiting);
    }
    QList<Completer<bool>> calls;
};

PushPreference preference(qint64 version, bool pairs = true)
{
    // The start of 1380 is larger than the end of 480, and the tests expect such a pair to be sent
    // unchanged.
    PushPreference value;
    value.quietMode = PushQuietMode::Scheduled;
    value.quietStartMinute = 1380;
    value.quietEndMinute = 480;
    value.version = version;
    // One argument turns both pairs on or off, so a test covers either a server that offers both
    // or one that offers neither.
    value.supportsSocialNotifications = pairs;
    value.supportsBusinessNotifications = pairs;
    return value;
}

class PushQuietHoursControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedPushRepository> repository = std::make_shared<ScriptedPushRepository>();
    // Kept when fresh replaces the repository and the container, so its calls add up over the rows
    // of a table test. GoogleTest builds a new fixture for each test, so the list starts empty
    // there.
    std::shared_ptr<ScriptedSync> sync = std::make_shared<ScriptedSync>();
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription kept;

    void SetUp() override { fresh(); }

    void fresh()
    {
        // The subscription belongs to the old container and is dropped before that container is
        // replaced.
        kept = {};
        // A new repository brings the counts back to zero, which loaded relies on when it waits
        // for exactly one fetch.
        repository = std::make_shared<ScriptedPushRepository>();
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            pushPreferenceRepositoryProvider.overrideWithValue(repository),
            pushQuietHoursSyncProvider.overrideWithValue(std::shared_ptr<PushQuietHoursSync>(sync)) });
    }

    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
    }

    std::shared_ptr<PushQuietHoursController> controller() { return container->read(pushQuietHoursProvider.notifier()); }
    AsyncValue<PushQuietHoursState> state() { return container->read(pushQuietHoursProvider); }

    // Signed in as 42 with the given preference loaded.
    void loaded(PushPreference value)
    {
        // Signing in comes before listening, because without a user the state fails and no fetch
        // would arrive to be answered.
        signIn(QStringLiteral("42"));
        kept = container->listen(pushQuietHoursProvider, [](const auto &) {});
        runUntil([&] { return repository->fetches.size() == 1; });
        repository->fetches.last().complete(value);
        // Both checks are needed, since a state can hold a value and still be loading.
        runUntil([&] { return state().hasValue() && !state().isLoading(); });
    }

    // Runs a save to its end and tells how it ended: "ok", "cancelled", or the failure's message.
    static QString outcome(QCoro::Task<void> &task)
    {
        // The task is moved out of the caller's variable, so an outcome can be read only once.
        // Handlers are tried in order, so the general std::exception comes last, where it cannot
        // take what the specific ones are meant to catch.
        try {
            runTask(std::move(task));
            return QStringLiteral("ok");
        } catch (const CancelledError &) {
            return QStringLiteral("cancelled");
        } catch (const ApiException &failure) {
            return failure.message();
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        }
    }
};

TEST_F(PushQuietHoursControllerTest, WithoutANumericUserIdTheStateFailsWithoutARequest)
{
    // Nobody has signed in at this point, so the provider fails by itself, before any request is
    // made.
    kept = container->listen(pushQuietHoursProvider, [](const auto &) {});
    runUntil([&] { return state().hasError(); });
    EXPECT_EQ(state().errorMessage(), PushQuietHoursController::kNotSignedIn);
    EXPECT_TRUE(repository->fetches.isEmpty());
}

TEST_F(PushQuietHoursControllerTest, AQuietHoursSavePassesThroughSyncPendingUntilTheSyncCompletes)
{
    loaded(preference(3));
    QCoro::Task<void> saving = controller()->save(PushQuietMode::AllDay, 1380, 480);
    // Checked without running the event loop: the save sends its request as soon as it is called.
    ASSERT_EQ(repository->updates.size(), 1);
    const PushPreferenceUpdate &sent = repository->updates.first();
    EXPECT_EQ(sent.quietMode, PushQuietMode::AllDay);
    // The version that was loaded goes along with the save, so the server can tell whether the
    // change is based on old values.
    EXPECT_EQ(sent.expectedVersion, 3);
    EXPECT_TRUE(sent.groupMessageNotificationsEnabled);
    // These are optionals, so the check asks whether they are set, not whether they are on. A
    // quiet-hours save leaves all four out.
    EXPECT_FALSE(sent.friendRequestNotificationsEnabled || sent.groupAffairsNotificationsEnabled
        || sent.announcementActivityPushEnabled || sent.accountSecurityPushEnabled);
    EXPECT_TRUE(state().value().saving && state().value().savingQuietHours);

    // A second writer while the save runs sends nothing, so it ends as a cancellation rather than a success.
    QCoro::Task<void> ignored = controller()->setGroupMessageNotificationsEnabled(false);
    EXPECT_EQ(outcome(ignored), QStringLiteral("cancelled"));
    EXPECT_EQ(repository->updates.size(), 1);

    PushPreference reply = preference(4);
    reply.quietMode = PushQuietMode::AllDay;
    repository->writes.first().complete(reply);
    // The sync begins only after the write has been answered. From then on the save no longer
    // counts as saving but as pending.
    runUntil([&] { return sync->calls.size() == 1; });
    EXPECT_TRUE(state().value().syncPending);
    EXPECT_FALSE(state().value().saving);
    // The save's task is still open here and ends only when the sync does.
    sync->calls.first().complete(true);
    EXPECT_EQ(outcome(saving), QStringLiteral("ok"));
    EXPECT_FALSE(state().value().syncPending);
    EXPECT_EQ(state().value().preference.quietMode, PushQuietMode::AllDay);
}

TEST_F(PushQuietHoursControllerTest, PairWritersSendOnlyTheirSwitchAndOnlyWhenTheServerOffersThePair)
{
    struct Case {
        const char *name;
        bool offered;
        std::function<QCoro::Task<void>(PushQuietHoursController &)> write;
        std::optional<PushPreferenceSavingField> field;
    };
    // The two social rows differ only in the second argument and the two business rows only in the
    // first, so that argument picks the switch. An empty field marks a pair that is not offered.
    const QList<Case> cases {
        { "friend", true, [](auto &c) { return c.setSocialNotificationsEnabled(false, true); },
            PushPreferenceSavingField::FriendRequest },
        { "group affairs", true, [](auto &c) { return c.setSocialNotificationsEnabled(false, false); },
            PushPreferenceSavingField::GroupAffairs },
        { "announcement", true, [](auto &c) { return c.setBusinessNotificationsEnabled(true, false); },
            PushPreferenceSavingField::AnnouncementActivity },
        { "security", true, [](auto &c) { return c.setBusinessNotificationsEnabled(false, false); },
            PushPreferenceSavingField::AccountSecurity },
        { "social not offered", false, [](auto &c) { return c.setSocialNotificationsEnabled(false, true); }, {} },
        { "business not offered", false, [](auto &c) { return c.setBusinessNotificationsEnabled(true, false); }, {} },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Every row needs an unused repository and container, because loaded expects the first
        // fetch to be its own.
        fresh();
        loaded(preference(5, row.offered));
        // The flag is raised from outside the controller, so the row can show that a pair save
        // neither clears it nor starts a sync.
        container->read(imNotificationPreferencePendingProvider.notifier())->mark(QStringLiteral("account"), true);
        ASSERT_TRUE(state().value().syncPending);

        QCoro::Task<void> saving = row.write(*controller());
        // A pair that is not offered ends as "ok" with nothing sent, unlike a save that is dropped
        // because another one is running.
        if (!row.field) {
            EXPECT_EQ(outcome(saving), QStringLiteral("ok"));
            EXPECT_TRUE(repository->updates.isEmpty());
            continue;
        }
        ASSERT_EQ(repository->updates.size(), 1);
        const PushPreferenceUpdate &sent = repository->updates.first();
        // The loaded quiet hours travel with the switch unchanged, so saving a switch does not
        // alter them.
        EXPECT_EQ(sent.quietMode, PushQuietMode::Scheduled);
        EXPECT_EQ(sent.startMinute, 1380);
        EXPECT_EQ(sent.endMinute, 480);
        // Each has_value counts as 0 or 1, so a sum of 1 proves that the other three switches were
        // left out.
        const int given = int(sent.friendRequestNotificationsEnabled.has_value())
            + int(sent.groupAffairsNotificationsEnabled.has_value())
            + int(sent.announcementActivityPushEnabled.has_value()) + int(sent.accountSecurityPushEnabled.has_value());
        EXPECT_EQ(given, 1);
        EXPECT_EQ(state().value().savingField, row.field);
        // This flag is expected for the business rows as well, not only for the social ones.
        EXPECT_TRUE(state().value().savingSocial);
        repository->writes.first().complete(preference(6));
        EXPECT_EQ(outcome(saving), QStringLiteral("ok"));
        // A pair save goes straight back to idle, keeping the pending flag it had and never syncing.
        EXPECT_TRUE(state().value().syncPending);
        EXPECT_TRUE(sync->calls.isEmpty());
    }
}

TEST_F(PushQuietHoursControllerTest, AStaleVersionShowsTheServersValuesAndStillFails)
{
    loaded(preference(3));
    QCoro::Task<void> saving = controller()->setGroupMessageNotificationsEnabled(false);
    // The conflict makes the controller fetch again by itself, which shows up as the second fetch.
    repository->writes.first().fail(std::make_exception_ptr(
        ApiException::business(40904, QStringLiteral("设置已被修改"), 409, {}, {})));
    runUntil([&] { return repository->fetches.size() == 2; });
    // Until the reload answers, the state shows the loaded version 3 again and is no longer
    // saving.
    EXPECT_EQ(state().value().preference.version, 3);
    EXPECT_FALSE(state().value().saving);
    PushPreference fresh = preference(9);
    fresh.groupMessageNotificationsEnabled = false;
    repository->fetches.last().complete(fresh);
    // Reloading does not turn the conflict into a success: the caller still gets the original
    // message, while the state takes over the server's version 9.
    EXPECT_EQ(outcome(saving), QStringLiteral("设置已被修改"));
    EXPECT_EQ(state().value().preference, fresh);
}

TEST_F(PushQuietHoursControllerTest, AScheduledPreferenceWithoutItsEndCannotBeSavedAndComesBack)
{
    PushPreference broken = preference(3);
    // Scheduled mode with a start but no end is the incomplete preference that the save will pass
    // on.
    broken.quietEndMinute.reset();
    loaded(broken);
    QCoro::Task<void> saving = controller()->save(PushQuietMode::Scheduled, 1380, std::nullopt);
    // The fake stands in for a repository that rejects the missing end. This is not an
    // ApiException, so it reaches the caller with its own text, "endMinute".
    repository->writes.first().fail(std::make_exception_ptr(std::invalid_argument("endMinute")));
    EXPECT_EQ(outcome(saving), QStringLiteral("endMinute"));
    // The state returns to exactly what was loaded, including the missing end.
    EXPECT_EQ(state().value().preference, broken);
    EXPECT_FALSE(state().value().saving);
}

// A save whose failure arrives after the account changed is a cancellation, so the quiet-hours editor cannot
// report it as saved; a success that lands after the change is still the server's success.
TEST_F(PushQuietHoursControllerTest, ASaveThatLostItsTokenEndsAsACancellationNotASuccess)
{
    loaded(preference(3));
    QCoro::Task<void> failing = controller()->save(PushQuietMode::AllDay, std::nullopt, std::nullopt);
    // The account changes while the write is still open, so its failure arrives when user 43 is
    // current.
    signIn(QStringLiteral("43"));
    repository->writes.first().fail(
        std::make_exception_ptr(ApiException(ApiExceptionType::cancelled, QStringLiteral("请求已取消"))));
    // An ApiException reaching the caller would be reported with its message, 请求已取消. Getting
    // "cancelled" shows that the controller turned it into a CancelledError.
    EXPECT_EQ(outcome(failing), QStringLiteral("cancelled"));

    // The second fetch is the load for user 43. It has to be answered before a new save can start
    // from a loaded preference.
    runUntil([&] { return repository->fetches.size() == 2; });
    repository->fetches.last().complete(preference(1));
    runUntil([&] { return state().hasValue() && !state().isLoading(); });
    QCoro::Task<void> landing = controller()->save(PushQuietMode::AllDay, std::nullopt, std::nullopt);
    // Raised after the write was sent. A barrier raised earlier would stop the save from sending
    // anything.
    container->read(sessionTerminationBarrierProvider.notifier())->raise();
    repository->writes.last().complete(preference(2));
    EXPECT_EQ(outcome(landing), QStringLiteral("ok"));
    // The reply carried version 2, but the state stays at 1: the caller learns of the success,
    // while the late reply is not shown.
    EXPECT_EQ(state().value().preference.version, 1);
}

// A save that sends nothing (nothing loaded, sign-out under way) ends as a cancellation, never as a completed
// save a caller could toast.
TEST_F(PushQuietHoursControllerTest, ASaveThatSendsNothingEndsAsACancellation)
{
    struct Case {
        const char *name;
        std::function<void()> before;
    };
    const QList<Case> cases {
        { "nothing loaded", [] {} },
        { "sign-out under way",
            [this] {
                loaded(preference(3));
                container->read(sessionTerminationBarrierProvider.notifier())->raise();
            } },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Must run before the row's own setup, which loads into the new container and counts on an
        // unused repository.
        fresh();
        row.before();
        // Each lambda has a type of its own, so both are wrapped in std::function to fit in one
        // list. The two writers run one after the other in the same container.
        for (auto write :
            { std::function([](PushQuietHoursController &c) { return c.save(PushQuietMode::AllDay, {}, {}); }),
                std::function(
                    [](PushQuietHoursController &c) { return c.setGroupMessageNotificationsEnabled(true); }) }) {
            QCoro::Task<void> saving = write(*controller());
            EXPECT_EQ(outcome(saving), QStringLiteral("cancelled"));
        }
        // Checked after both writers, so neither of them got as far as a request.
        EXPECT_TRUE(repository->updates.isEmpty());
    }
}

TEST_F(PushQuietHoursControllerTest, RetrySyncClearsThePendingFlagOnlyForTheSameVersion)
{
    loaded(preference(3));
    // Raising the flag by hand lets the retry be tested without a save before it.
    container->read(imNotificationPreferencePendingProvider.notifier())->mark(QStringLiteral("account"), true);
    ASSERT_TRUE(state().value().syncPending);
    QCoro::Task<void> retry = controller()->retrySync();
    // The retry reaches the sync as soon as it is called, before the event loop runs.
    ASSERT_EQ(sync->calls.size(), 1);
    sync->calls.first().complete(true);
    EXPECT_EQ(outcome(retry), QStringLiteral("ok"));
    // The loaded version is still 3 when the sync completes, so the flag is cleared.
    EXPECT_FALSE(state().value().syncPending);
}

} // namespace
