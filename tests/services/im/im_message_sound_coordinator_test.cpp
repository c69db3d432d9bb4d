/*
 * Checks when an incoming chat message or a social alert makes a sound. A message emitted by the
 * fake client reaches the coordinator, which weighs message kind, duplicates, the sound switch,
 * the foreground, quiet hours and the friend's mute setting before it plays or stays silent.
 * SoundFixture wires the providers to scripted repositories, a counting sound and one fake clock,
 * so a test changes an input, emits a message and waits for a diagnostic entry or a play count.
 * The last two tests need no fixture: one covers the bundled sound file and its player, the other
 * the quiet-hours arithmetic.
 */
#include "services/im/im_message_sound_coordinator.h"

#include "api/im/friend_conversation_preference.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "async/completer.h"
#include "models/common/cursor_page.h"
#include "models/im/im_session.h"
#include "platform/audio/alert_sound.h"
#include "platform/audio/qt_alert_sound.h"
#include "platform/im/local_im_service.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_message_sound_audio_guard.h"
#include "services/im/im_message_sound_lifecycle.h"
#include "services/im/im_message_sound_providers.h"
#include "services/im/incoming_message_alert_policy.h"
#include "services/im/platform_im_message_sound_player.h"
#include "services/im/social_message_alert.h"
#include "stores/messages/message_sound_preference.h"
#include "stores/mine/push_quiet_hours_controller.h"
#include "support/fake_clock.h"
#include "support/fake_im_chat_client.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeClock;
using testsupport::FakeImChatClient;

class CountingAlertSound final : public AlertSound {
public:
    int plays = 0;
    QCoro::Task<void> play() override
    {
        ++plays;
        co_return;
    }
};

class SoundTicketRepository final : public ImSessionRepository {
public:
    explicit SoundTicketRepository(FakeClock &clock)
        : m_clock(clock)
    {
    }
    QCoro::Task<ImSession> createSession(bool) override
    {
        ImSession ticket;
        ticket.sdkAppId = LocalImService::kDefaultSdkAppId;
        ticket.imUserId = QStringLiteral("me");
        ticket.userSig = QStringLiteral("sig");
        // Derived from the fake clock, so the ticket has a full day left in the time that the
        // connection sees.
        ticket.expiresAt = m_clock.now() + std::chrono::hours(24);
        ticket.accountStatus = QStringLiteral("active");
        co_return ticket;
    }

private:
    FakeClock &m_clock;
};

class ScriptedPushPreferences final : public PushPreferenceRepository {
public:
    PushPreference preference;
    bool fails = false;
    int fetches = 0;
    QCoro::Task<PushPreference> fetch(CancelTokenPtr) override
    {
        ++fetches;
        // The count has already gone up here, so failed fetches are included; the reload test
        // relies on that.
        if (fails)
            throw std::runtime_error("quiet hours unavailable");
        co_return preference;
    }
    // Ignores the requested change and answers with the scripted preference.
    QCoro::Task<PushPreference> update(PushPreferenceUpdate, CancelTokenPtr) override { co_return preference; }
};

// The friends of the mute lookup and their chat preferences; a gate holds the preference's answer.
struct SoundPeer {
    QString imUserId;
    bool muted = false;
};

class SoundMutePreferences final : public FriendRepository {
public:
    QList<SoundPeer> items;
    std::optional<Completer<void>> gate;
    // When set, every page says there is more after this cursor.
    std::optional<QString> nextCursor;
    // Both arguments are ignored and each call returns the whole list, so with nextCursor set
    // every page names the same cursor and a reader makes no progress.
    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString>, std::optional<QString>) override
    {
        CursorPage<FriendSummary> page;
        page.hasMore = nextCursor.has_value();
        page.nextCursor = nextCursor;
        for (qsizetype i = 0; i < items.size(); ++i) {
            FriendSummary summary;
            // User ids are the list position plus 7: the third friend, at index 2, gets 9.
            // fetchConversationPreference subtracts 7 to find the entry again, so the two must
            // change together.
            summary.userId = 7 + i;
            summary.imUserId = items.at(i).imUserId;
            page.items.append(summary);
        }
        co_return page;
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> cursor) override
    {
        return fetchFriends(std::move(cursor), std::nullopt);
    }
    QCoro::Task<FriendConversationPreference> fetchConversationPreference(qint64 friendUserId) override
    {
        if (gate) {
            // The copy shares its state with the gate and stays valid for the wait even if the
            // optional is reset meanwhile.
            const Completer<void> waiting = *gate;
            co_await waiting.future();
        }
        FriendConversationPreference preference;
        // The list is read after the gate has opened, not when the lookup began. A position
        // outside the list yields a default SoundPeer, which is not muted.
        preference.muteNotifications = items.value(friendUserId - 7).muted;
        co_return preference;
    }
};

SoundPeer soundPeer(const QString &imUserId, bool muted)
{
    return SoundPeer { imUserId, muted };
}

// Sender and conversation are the same peer, as in a one-to-one chat. Kind, visibility and isMine
// keep their defaults, with which a message may sound; tests change one of them to have it
// dropped.
ImMessage incoming(const QString &peer, const QString &id)
{
    ImMessage message;
    message.id = id;
    message.conversationKey = ImConversationKey::c2c(peer);
    message.senderId = peer;
    message.text = QStringLiteral("你好");
    return message;
}

// The order of the members matters: clock comes first because tickets keeps a reference to it and
// the container's overrides hold its address, so it has to outlive both.
struct SoundFixture {
    FakeClock clock;
    std::shared_ptr<FakeImChatClient> client = std::make_shared<FakeImChatClient>();
    std::shared_ptr<SoundTicketRepository> tickets = std::make_shared<SoundTicketRepository>(clock);
    std::shared_ptr<ScriptedPushPreferences> push = std::make_shared<ScriptedPushPreferences>();
    std::shared_ptr<SoundMutePreferences> mutes = std::make_shared<SoundMutePreferences>();
    std::shared_ptr<CountingAlertSound> sound = std::make_shared<CountingAlertSound>();
    std::unique_ptr<ProviderContainer> container;
    ProviderSubscription kept;

    SoundFixture()
    {
        // Both peers are known and unmuted, because a peer missing from the friend list counts as
        // muted and its message would stay silent.
        mutes->items = { soundPeer(QStringLiteral("peer"), false), soundPeer(QStringLiteral("other"), false) };
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            imConnectionClockProvider.overrideWithValue(&clock),
            imSessionRepositoryProvider.overrideWithValue(tickets),
            imChatClientProvider.overrideWithValue(client),
            pushPreferenceRepositoryProvider.overrideWithValue(
                std::static_pointer_cast<PushPreferenceRepository>(push)),
            friendRepositoryProvider.overrideWithValue(std::static_pointer_cast<FriendRepository>(mutes)),
            imMessageAlertSoundProvider.overrideWithValue(std::static_pointer_cast<AlertSound>(sound)),
            imMessageSoundClockProvider.overrideWithValue(&clock),
        });
        // Nothing else in the fixture uses the coordinator, so this subscription is what holds it
        // in use until kept is closed.
        kept = container->listen(imMessageSoundCoordinatorProvider, [](const bool &) {});
        (void)container->read(imConnectionStateProvider);
        testsupport::runUntil(
            [this] { return container->read(imConnectionStateProvider) == ImConnectionState::Connected; });
        // The sound switch loads asynchronously; a test that emits a message at once would
        // otherwise meet a preference that is still loading.
        testsupport::runUntil([this] { return !container->read(messageSoundPreferenceProvider).isLoading(); });
    }
    ~SoundFixture()
    {
        // The subscription is closed while its container still exists; events that the teardown
        // may have queued are drained last.
        kept.close();
        container.reset();
        testsupport::drainEvents();
    }

    QStringList outcomes() { return container->read(diagnosticErrorsProvider)->alerts().entries(); }
    // Matches a part of any entry since the fixture began, so a result stays true once it was
    // recorded. To watch for a second occurrence, use something else, such as the play count.
    bool recorded(const QString &result)
    {
        for (const QString &entry : outcomes()) {
            if (entry.contains(result))
                return true;
        }
        return false;
    }
    void receive(const ImMessage &message) { client->emitEvent(ImMessageReceived { message }); }
};

TEST(ImMessageSoundCoordinatorTest, EachMessagePlaysOnceAndTheConversationIsInItsKey)
{
    SoundFixture f;
    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("m1")));
    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("m1")));
    testsupport::runUntil([&] { return f.recorded(QStringLiteral("playbackRequested")); });
    // Waiting for playbackRequested alone could end before the duplicate is handled; running until
    // idle gives it the chance to play as well, which makes the count of 1 meaningful.
    testsupport::runUntilIdle();
    EXPECT_EQ(f.sound->plays, 1);
    // The same message id in another conversation: a check by id alone would swallow this one.
    f.receive(incoming(QStringLiteral("other"), QStringLiteral("m1")));
    testsupport::runUntil([&] { return f.sound->plays >= 2; });

    ImMessage mine = incoming(QStringLiteral("peer"), QStringLiteral("m2"));
    mine.isMine = true;
    ImMessage recalled = incoming(QStringLiteral("peer"), QStringLiteral("m3"));
    recalled.visibility = ImMessageVisibility::Recalled;
    ImMessage system = incoming(QStringLiteral("peer"), QStringLiteral("m4"));
    system.kind = ImMessageKind::System;
    f.receive(mine);
    f.receive(recalled);
    f.receive(system);
    testsupport::runUntilIdle();
    EXPECT_EQ(f.sound->plays, 2);
}

TEST(ImMessageSoundCoordinatorTest, TheSwitchTheForegroundAndTheMuteDecide)
{
    SoundFixture f;
    testsupport::runTask(f.container->read(messageSoundPreferenceProvider.notifier())->setEnabled(false));
    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("off")));
    // Checked without running the event loop, because the switch is judged while the event is
    // being delivered. The foreground check below works the same way, whereas the mute needs an
    // asynchronous lookup and therefore a wait.
    EXPECT_TRUE(f.recorded(QStringLiteral("soundDisabled")));

    testsupport::runTask(f.container->read(messageSoundPreferenceProvider.notifier())->setEnabled(true));
    f.container->read(imMessageSoundLifecycleProvider.notifier())->setForeground(false);
    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("background")));
    EXPECT_TRUE(f.recorded(QStringLiteral("foregroundSuppressed")));
    f.container->read(imMessageSoundLifecycleProvider.notifier())->setForeground(true);

    f.mutes->items = { soundPeer(QStringLiteral("muted"), true) };
    f.receive(incoming(QStringLiteral("muted"), QStringLiteral("m")));
    testsupport::runUntil([&] { return f.recorded(QStringLiteral("preferencesSuppressed")); });
    EXPECT_EQ(f.sound->plays, 0);
}

TEST(ImMessageSoundCoordinatorTest, TheFriendMuteLookupAsksTheOneFriendWithThatChatIdAndCountsEveryDoubtAsMuted)
{
    SoundFixture f;
    f.mutes->items = { soundPeer(QStringLiteral("quiet"), true), soundPeer(QStringLiteral("loud"), false),
        soundPeer(QStringLiteral("twice"), false), soundPeer(QStringLiteral("twice"), false) };
    // Runs the lookup to its end; a failed lookup throws out of this call, which the last step of
    // the test uses.
    const auto mutedOf = [&f](const QString &peer) {
        return testsupport::runTask(f.container->future(imMessageSoundFriendMutedProvider(peer)));
    };
    EXPECT_TRUE(mutedOf(QStringLiteral("quiet")));
    EXPECT_FALSE(mutedOf(QStringLiteral("loud")));
    // A friend added after the list was read counts as muted once, then the fresh list finds them.
    f.mutes->items.append(soundPeer(QStringLiteral("new"), false));
    EXPECT_TRUE(mutedOf(QStringLiteral("new")));
    EXPECT_FALSE(mutedOf(QStringLiteral("new")));
    EXPECT_TRUE(mutedOf(QStringLiteral("twice"))) << "listed twice is ambiguous";

    // Cursors that lead nowhere fail the read (the ambiguous answer above let the list go), and the lookup with it.
    f.mutes->nextCursor = QStringLiteral("c1");
    f.mutes->items.append(soundPeer(QStringLiteral("later"), false));
    try {
        mutedOf(QStringLiteral("later"));
        ADD_FAILURE() << "a repeated cursor must fail the friend read";
    } catch (const ClientError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("好友身份映射未完整读取"));
    }
}

TEST(ImMessageSoundCoordinatorTest, SwitchingTheSoundOffWhileAMuteLookupWaitsAbandonsTheSound)
{
    SoundFixture f;
    f.mutes->gate.emplace();
    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("m1")));
    testsupport::runUntilIdle();
    // Off and on again: when the gate opens the switch is on, so a look at its current value alone
    // would let the sound through. The waiting message has to notice that it was off in between.
    testsupport::runTask(f.container->read(messageSoundPreferenceProvider.notifier())->setEnabled(false));
    testsupport::runTask(f.container->read(messageSoundPreferenceProvider.notifier())->setEnabled(true));
    f.mutes->gate->complete();
    testsupport::runUntilIdle();
    EXPECT_EQ(f.sound->plays, 0);
    EXPECT_FALSE(f.recorded(QStringLiteral("playbackRequested")));
}

TEST(ImMessageSoundCoordinatorTest, FailedQuietHoursForceOneReloadPerTenSeconds)
{
    SoundFixture f;
    f.push->fails = true;
    f.container->invalidate(pushQuietHoursProvider);
    testsupport::runUntil([&] { return f.container->read(pushQuietHoursProvider).hasError(); });
    // A baseline is needed because the steps above have already fetched the preference.
    const int before = f.push->fetches;

    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("m1")));
    testsupport::runUntil([&] { return f.recorded(QStringLiteral("preferencesUnavailable")); });
    EXPECT_EQ(f.push->fetches, before + 1);

    // Five seconds after the forced reload, m2 causes no further one. At ten seconds the limit has
    // run out and m3 reloads, this time with success, so the total is before + 2 and the sound
    // plays.
    f.clock.advance(5s);
    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("m2")));
    testsupport::runUntilIdle();
    EXPECT_EQ(f.push->fetches, before + 1);

    f.clock.advance(5s);
    f.push->fails = false;
    f.receive(incoming(QStringLiteral("peer"), QStringLiteral("m3")));
    testsupport::runUntil([&] { return f.sound->plays == 1; });
    EXPECT_EQ(f.push->fetches, before + 2);
}

TEST(SocialMessageAlertTest, SoundsAreSpacedASecondApartAndTheBackgroundLeavesTheSoundToTheToast)
{
    SoundFixture f;
    const auto alert = f.container->read(socialMessageAlertProvider);
    const auto always = [] { return true; };
    EXPECT_EQ(testsupport::runTask(alert->notify(SocialMessageAlert::kFriendCategory, always)), false);
    EXPECT_EQ(f.sound->plays, 1);
    // No time has passed since the friend alert, so the spacing holds this sound back although the
    // category differs. The answer is false all the same, so it does not tell whether a sound was
    // played.
    EXPECT_EQ(testsupport::runTask(alert->notify(SocialMessageAlert::kGroupCategory, always)), false);
    EXPECT_EQ(f.sound->plays, 1);

    f.clock.advance(1s);
    f.container->read(imMessageSoundLifecycleProvider.notifier())->setForeground(false);
    EXPECT_EQ(testsupport::runTask(alert->notify(SocialMessageAlert::kFriendCategory, always)), true);
    EXPECT_EQ(f.sound->plays, 1);

    // Another second passes, so the spacing cannot explain the two empty answers that follow: the
    // first comes from the caller's condition being false, the second from friend request
    // notifications being switched off.
    f.clock.advance(1s);
    EXPECT_EQ(
        testsupport::runTask(alert->notify(SocialMessageAlert::kFriendCategory, [] { return false; })), std::nullopt);
    f.push->preference.friendRequestNotificationsEnabled = false;
    // Has the preference fetched again; the changed field would otherwise stay hidden behind the
    // value already loaded.
    f.container->invalidate(pushQuietHoursProvider);
    EXPECT_EQ(testsupport::runTask(alert->notify(SocialMessageAlert::kFriendCategory, always)), std::nullopt);
}

TEST(PlatformImMessageSoundPlayerTest, PlaysTheBundledAlertUntilDisposed)
{
    // QFile opens Qt resources by a path with a leading colon, so a URL path such as /a.wav has to
    // become :/a.wav.
    QFile bundled(QUrl(QtAlertSound::kBundledSound).path().prepend(QLatin1Char(':')));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    // A WAV file opens with RIFF, a four-byte size and WAVE, 12 bytes in all, so the two ends
    // identify it whatever its length.
    const QByteArray header = bundled.read(12);
    EXPECT_TRUE(header.startsWith("RIFF") && header.endsWith("WAVE"));

    const auto sound = std::make_shared<CountingAlertSound>();
    PlatformImMessageSoundPlayer player(sound, ImMessageSoundAudioGuard::shared());
    EXPECT_TRUE(player.canPlay());
    testsupport::runTask(player.play());
    testsupport::runTask(player.stop());
    testsupport::runTask(player.dispose());
    // Playing after dispose ends normally but no longer reaches the sound, so the count stays at
    // 1.
    testsupport::runTask(player.play());
    EXPECT_EQ(sound->plays, 1);
}

TEST(IncomingMessageAlertPolicyTest, QuietHoursFollowTheirZoneNotTheComputers)
{
    PushPreference preference;
    preference.quietMode = PushQuietMode::Scheduled;
    preference.quietStartMinute = 1320;
    preference.quietEndMinute = 420;
    // The base of 1,704,038,400 seconds is 16:00 UTC on the day before, which is midnight at
    // UTC+8. An hour of 18 adds 64,800 seconds and gives 10:00 UTC.
    const auto beijing = [](int hour, int minute) {
        // 2024-01-01 in Beijing, as an instant.
        return Instant::fromMicros((1'704'038'400LL + hour * 3600 + minute * 60) * 1'000'000);
    };
    struct Row {
        const char *name;
        QString zone;
        qint64 start;
        std::optional<qint64> end;
        Instant now;
        bool quiet;
    };
    // Start and end are minutes after midnight in the row's zone, with the start included and the
    // end excluded: 06:59 is minute 419 and still inside 1320 to 420, minute 420 is not. A start
    // above the end makes the window cross midnight; equal bounds or a missing end count as quiet.
    const Row rows[] = {
        { "23:30 across midnight", QStringLiteral("Asia/Shanghai"), 1320, 420, beijing(23, 30), true },
        { "06:59 across midnight", QStringLiteral("Asia/Shanghai"), 1320, 420, beijing(6, 59), true },
        { "07:00 ends", QStringLiteral("Asia/Shanghai"), 1320, 420, beijing(7, 0), false },
        { "21:59 before", QStringLiteral("Asia/Shanghai"), 1320, 420, beijing(21, 59), false },
        { "09:00 starts", QStringLiteral("Asia/Shanghai"), 540, 1080, beijing(9, 0), true },
        { "18:00 ends", QStringLiteral("Asia/Shanghai"), 540, 1080, beijing(18, 0), false },
        { "start equals end", QStringLiteral("Asia/Shanghai"), 600, 600, beijing(12, 0), true },
        { "no end", QStringLiteral("Asia/Shanghai"), 600, std::nullopt, beijing(12, 0), true },
        { "unknown zone", QStringLiteral("Europe/Berlin"), 540, 1080, beijing(3, 0), true },
        { "UTC judged on UTC", QStringLiteral("Etc/UTC"), 540, 1080, beijing(18, 0), true },
    };
    // The Berlin row is 03:00 in Beijing, 19:00 UTC and 20:00 in Berlin, outside 09:00 to 18:00 in
    // each of them, so only the unknown zone explains its quiet answer. The UTC row is 10:00 UTC
    // and inside its window, although in Beijing it is 18:00, where the same window ends.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        preference.timezone = row.zone;
        preference.quietStartMinute = row.start;
        preference.quietEndMinute = row.end;
        EXPECT_EQ(isMessageSoundQuietTime(preference, row.now), row.quiet);
    }
    // The preference still holds the last row's window, 09:00 to 18:00 UTC. 23:30 in Beijing is
    // 15:30 UTC, inside it, so Disabled overrides the window; noon is 04:00 UTC, outside it, so
    // AllDay does too.
    preference.quietMode = PushQuietMode::Disabled;
    EXPECT_FALSE(isMessageSoundQuietTime(preference, beijing(23, 30)));
    preference.quietMode = PushQuietMode::AllDay;
    EXPECT_TRUE(isMessageSoundQuietTime(preference, beijing(12, 0)));
}

} // namespace
