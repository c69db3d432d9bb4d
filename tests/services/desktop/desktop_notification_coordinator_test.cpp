/*
 * Runs the desktop notification coordinator in a provider container whose chat client,
 * repositories, toast facility, navigation and clock are replaced by fakes. A message enters
 * through the fake client and, unless the coordinator drops it, comes out as a toast in the
 * recording facility; the alert diagnostics note the result. A click goes the other way: its
 * payload is held against the current session before the messages are opened. The work is
 * asynchronous, so the tests use runUntil to wait for something expected, and runUntilIdle before
 * asserting that nothing more happened.
 */
#include "services/desktop/desktop_notification_coordinator.h"

#include "api/im/friend_conversation_preference.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "main/desktop_alert_bindings.h"
#include "models/common/cursor_page.h"
#include "models/im/im_event.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "services/desktop/desktop_notification_service.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_message_sound_lifecycle.h"
#include "services/im/im_message_sound_providers.h"
#include "stores/messages/message_sound_preference.h"
#include "support/fake_clock.h"
#include "support/fake_im_chat_client.h"
#include "support/recording_toast_facility.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeClock;
using testsupport::FakeImChatClient;
using testsupport::RecordingToastFacility;

// Both calls answer with the same default-constructed preference, and update() discards what it is
// given, so the push settings stay constant throughout a test.
class OpenPushPreferences final : public PushPreferenceRepository {
public:
    PushPreference preference;
    QCoro::Task<PushPreference> fetch(CancelTokenPtr) override { co_return preference; }
    QCoro::Task<PushPreference> update(PushPreferenceUpdate, CancelTokenPtr) override { co_return preference; }
};

// Two friends, "peer" and "other", neither muted.
class UnmutedFriends final : public FriendRepository {
public:
    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString>, std::optional<QString>) override
    {
        CursorPage<FriendSummary> page;
        for (const QString &id : { QStringLiteral("peer"), QStringLiteral("other") }) {
            FriendSummary summary;
            // The size is read before the append, so "peer" gets user id 7 and "other" gets 8.
            summary.userId = page.items.size() + 7;
            summary.imUserId = id;
            page.items.append(summary);
        }
        co_return page;
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> cursor) override
    {
        return fetchFriends(std::move(cursor), std::nullopt);
    }
    QCoro::Task<FriendConversationPreference> fetchConversationPreference(qint64) override
    {
        co_return FriendConversationPreference {};
    }
};

class RecordingMessagesNavigation final : public DesktopNotificationNavigationHandler {
public:
    int opened = 0;
    QCoro::Task<void> openMessages(std::function<bool()> canNavigate) override
    {
        // The guard is evaluated here, at the moment of navigation, so opened counts permitted
        // navigations and not mere requests.
        if (canNavigate())
            ++opened;
        co_return;
    }
};

ImMessage toastedMessage(const QString &peer, const QString &id)
{
    ImMessage message;
    message.id = id;
    message.conversationKey = ImConversationKey::c2c(peer);
    message.senderId = peer;
    message.text = QStringLiteral("你好");
    return message;
}

// Owns the fakes and the container that uses them. The container is given the address of clock,
// which is declared first and therefore outlives it. The fakes are shared pointers, so a test can
// change or inspect them while the coordinator is running.
struct AlertFixture {
    FakeClock clock;
    std::shared_ptr<FakeImChatClient> client = std::make_shared<FakeImChatClient>();
    std::shared_ptr<RecordingToastFacility> toasts = std::make_shared<RecordingToastFacility>();
    std::shared_ptr<RecordingMessagesNavigation> navigation = std::make_shared<RecordingMessagesNavigation>();
    // Shared with the location provider's lambda, which reads it on each call; assigning through
    // the pointer moves the app to another page in mid-test.
    std::shared_ptr<QString> location = std::make_shared<QString>(QStringLiteral("/home"));
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription kept;

    explicit AlertFixture(bool toastsAvailable = true)
    {
        // Has to be set before the listen() below, which starts the coordinator and with it the
        // first initialisation.
        toasts->available = toastsAvailable;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            imChatClientProvider.overrideWithValue(client),
            pushPreferenceRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<PushPreferenceRepository>(std::make_shared<OpenPushPreferences>())),
            friendRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<FriendRepository>(std::make_shared<UnmutedFriends>())),
            toastFacilityProvider.overrideWithValue(std::static_pointer_cast<ToastFacility>(toasts)),
            desktopNotificationNavigationHandlerProvider.overrideWithValue(
                std::static_pointer_cast<DesktopNotificationNavigationHandler>(navigation)),
            desktopCurrentLocationProvider.overrideWithValue(
                std::function<QString()>([location = location] { return *location; })),
            imMessageSoundClockProvider.overrideWithValue(&clock),
        });
        // The subscription keeps the coordinator alive for the whole test; its value is of no
        // interest, hence the empty callback.
        kept = container->listen(desktopNotificationCoordinatorProvider, [](const bool &) {});
        // Counts attempts and not successes, so this wait also ends when the facility is
        // unavailable.
        testsupport::runUntil([this] { return toasts->initialisations == 1; });
        // The sound switch is loaded asynchronously. Waiting for it keeps the silent flag of a
        // toast from depending on how far that load has come.
        testsupport::runUntil([this] { return !container->read(messageSoundPreferenceProvider).isLoading(); });
    }
    ~AlertFixture()
    {
        // The subscription is closed before its container goes away, and events are drained last,
        // when neither of them exists any more.
        kept.close();
        container.reset();
        testsupport::drainEvents();
    }

    void receive(const ImMessage &message) { client->emitEvent(ImMessageReceived { message }); }
    void setForeground(bool foreground)
    {
        container->read(imMessageSoundLifecycleProvider.notifier())->setForeground(foreground);
    }
    // Counts the alert diagnostics entries that contain the given text; an entry counts once
    // however often the text occurs in it.
    int recorded(const QString &result)
    {
        int count = 0;
        for (const QString &entry : container->read(diagnosticErrorsProvider)->alerts().entries())
            count += entry.contains(result) ? 1 : 0;
        return count;
    }
    // Builds the payload the coordinator should attach for "peer". The default user "1" matches
    // the signed-in user of the fixture, so a test can vary the generation or the user separately
    // to imitate another session.
    DesktopNotificationPayload payloadOf(qint64 generation, const QString &user = QStringLiteral("1"))
    {
        DesktopNotificationPayload payload;
        payload.conversation = ImConversationKey::c2c(QStringLiteral("peer"));
        payload.userId = user;
        payload.generation = generation;
        return payload;
    }
};

TEST(DesktopNotificationCoordinatorTest, AReceivedMessageRaisesOneNotificationSilentInTheForeground)
{
    AlertFixture f;
    f.setForeground(true);
    f.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("m1")));
    // The same id a second time, to be recognised as a repeat.
    f.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("m1")));
    testsupport::runUntil([&] { return f.recorded(QStringLiteral("notificationRequested")) == 1; });
    // The wait above ends at the first request. Running on until idle gives a second toast the
    // chance to appear before the count is checked.
    testsupport::runUntilIdle();
    ASSERT_EQ(f.toasts->shown.size(), 1) << "a repeat is dropped";
    const ToastRequest &toast = f.toasts->shown.constFirst();
    EXPECT_EQ(toast.title, QStringLiteral("MaroVane 新消息"));
    EXPECT_EQ(toast.body, QStringLiteral("你收到一条新消息"));
    EXPECT_TRUE(toast.silent);
    EXPECT_EQ(f.toasts->registration.applicationName, QStringLiteral("MaroVane"));
    const auto payload = DesktopNotificationPayload::tryParse(toast.launchArgument);
    ASSERT_TRUE(payload);
    // The launch argument has to survive a round trip through its encoded form and name the
    // conversation, the user and the session generation, which are what a later click is judged
    // by.
    EXPECT_EQ(*payload, f.payloadOf(f.container->read(sessionStoreProvider).generation));

    // In the background the sound switch (on by default) gives the notification its sound.
    f.setForeground(false);
    f.receive(toastedMessage(QStringLiteral("other"), QStringLiteral("m2")));
    testsupport::runUntil([&] { return f.toasts->shown.size() == 2; });
    EXPECT_FALSE(f.toasts->shown.last().silent);

    // Own, recalled and system messages never notify.
    ImMessage mine = toastedMessage(QStringLiteral("peer"), QStringLiteral("m3"));
    mine.isMine = true;
    ImMessage recalled = toastedMessage(QStringLiteral("peer"), QStringLiteral("m4"));
    recalled.visibility = ImMessageVisibility::Recalled;
    // Both ids are new, so the dropping of repeats can't be what keeps these two quiet; the count
    // stays at the two toasts raised above.
    f.receive(mine);
    f.receive(recalled);
    testsupport::runUntilIdle();
    EXPECT_EQ(f.toasts->shown.size(), 2);
}

// The location names the conversation with "peer". In the foreground its message is held back
// while the one from "other" gets through, which makes one toast; in the background the same
// conversation notifies as well, which makes two.
TEST(DesktopNotificationCoordinatorTest, TheOpenConversationNotifiesOnlyFromTheBackground)
{
    AlertFixture f;
    *f.location = QStringLiteral("/conversations/c2c/peer?from=messages");
    f.setForeground(true);
    f.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("open")));
    f.receive(toastedMessage(QStringLiteral("other"), QStringLiteral("elsewhere")));
    testsupport::runUntil([&] { return f.toasts->shown.size() == 1; });
    testsupport::runUntilIdle();
    EXPECT_EQ(f.toasts->shown.size(), 1);

    f.setForeground(false);
    // A fresh id is needed, since a repeated one would be dropped whatever the foreground state.
    f.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("open-behind")));
    testsupport::runUntil([&] { return f.toasts->shown.size() == 2; });
}

TEST(DesktopNotificationCoordinatorTest, AClickOpensTheMessagesOnlyForTheSessionThatRaisedIt)
{
    AlertFixture f;
    f.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("m1")));
    testsupport::runUntil([&] { return f.toasts->shown.size() == 1; });
    f.toasts->click();
    testsupport::runUntil([&] { return f.navigation->opened == 1; });

    const qint64 generation = f.container->read(sessionStoreProvider).generation;
    // Three payloads that must not navigate: one from another session generation, one for another
    // user, and one that lacks the remaining fields. The count therefore stays at the one click
    // accepted above.
    f.toasts->clickWith(f.payloadOf(generation + 1).encode());
    f.toasts->clickWith(f.payloadOf(generation, QStringLiteral("2")).encode());
    f.toasts->clickWith(QStringLiteral("{\"kind\":\"c2c\"}"));
    testsupport::runUntilIdle();
    EXPECT_EQ(f.navigation->opened, 1);

    // While a session ends, neither a notification nor a click gets through.
    f.container->read(sessionTerminationBarrierProvider.notifier())->raise();
    // This click opened the messages earlier in the test, and the session itself is unchanged, so
    // only the raised barrier can stop it now.
    f.toasts->click();
    f.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("m2")));
    testsupport::runUntilIdle();
    EXPECT_EQ(f.navigation->opened, 1);
    EXPECT_EQ(f.toasts->shown.size(), 1);
}

TEST(DesktopNotificationCoordinatorTest, AFailingFacilityIsRecordedAndAnAbsentServiceShowsNothing)
{
    AlertFixture f;
    // Set after the fixture has started, so initialisation has succeeded and only the showing
    // fails.
    f.toasts->failShows = true;
    f.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("m1")));
    testsupport::runUntil([&] { return f.recorded(QStringLiteral("notificationFailed")) == 1; });

    AlertFixture absent(false);
    absent.receive(toastedMessage(QStringLiteral("peer"), QStringLiteral("m1")));
    // The first attempt was made while the fixture was being built; the message triggers the
    // second. Waiting for it proves that the message reached the coordinator, so the empty list
    // below isn't just a matter of looking too early.
    testsupport::runUntil([&] { return absent.toasts->initialisations == 2; });
    testsupport::runUntilIdle();
    EXPECT_TRUE(absent.toasts->shown.isEmpty()) << "a start that failed is tried again and shows nothing";
}

} // namespace
