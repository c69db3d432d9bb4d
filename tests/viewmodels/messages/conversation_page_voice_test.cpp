/*
 * Checks how a conversation page plays voice messages: which message plays, when its source is
 * resolved, and who holds the audio lease. A tap goes through the page's voice holder to the audio
 * guard, which has other audio stopped first, then to the client for a source, and last to a
 * scripted player. The guard's count of active leases is the main evidence, since a playback that
 * fails, ends or is overtaken must give its lease back. The recording tests share that guard,
 * because recording and playback exclude each other. The last test covers scroll animation after a
 * window change.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "models/im/im_voice_exceptions.h"
#include "services/im/im_message_sound_audio_guard.h"
#include "services/im/im_voice_playback_controller.h"
#include "services/im/im_voice_playback_sources.h"
#include "support/fake_voice_player.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;
using testsupport::FakeVoicePlayer;

// Builds a voice from the peer whose source already sits in its own content, so a resolver can
// simply return it. An id starting with "local-media:" stands for a local copy.
ImMessage voiceMessage(const QString &id, const QString &path)
{
    ImMessage message = pageMessage(id, 5);
    message.kind = ImMessageKind::Voice;
    message.text = QStringLiteral("[语音]");
    ImVoiceContent voice;
    voice.durationSeconds = 3;
    voice.localPath = path;
    message.voice = voice;
    return message;
}

// Plays another audio user that takes its time to stop. The gate is a copy sharing its state with
// the test's completer, so completing that one resumes this coroutine. `calls` is a plain pointer
// and must outlive the wait.
QCoro::Task<void> voiceTestWaitFor(Completer<void> gate, QStringList *calls)
{
    calls->append(QStringLiteral("sound stop asked"));
    auto waiting = gate.future();
    co_await std::move(waiting);
    calls->append(QStringLiteral("sound stopped"));
}

// A loaded one-to-one page whose voice plays through a scripted player, under its own audio guard.
struct VoicePage : ConversationPageFixture {
    ImMessageSoundAudioGuard guard;
    // Null until the controller first asks for a player, and null again once that player is
    // destroyed, so a null value shows that nothing has begun to play.
    QPointer<FakeVoicePlayer> player;
    // Ids of the messages whose source the client was asked for, in order; a voice that plays
    // without being resolved leaves no entry.
    QStringList resolved;

    // The message loader has to be in place before open() starts the load, and the voice holder
    // can be reached only once open() has made the page. The guard and the scripted playback are
    // therefore set last, before the first tap.
    VoicePage()
    {
        signInAndMarkGuardsReady();
        client->onLoadMessages
            = [](ImConversationKey, qint64) -> QCoro::Task<QList<ImMessage>> { co_return pageMessages(2); };
        client->onResolveVoicePlaybackSource = [this](ImMessage message) -> QCoro::Task<ImVoiceContent> {
            resolved << message.id;
            // Dereferences the voice content, so messages given to this resolver must carry one.
            co_return *message.voice;
        };
        open();
        waitLoaded();
        page->voice().setAudioGuard(guard);
        // The factory runs when playback needs a player, not here. It notes the player in the weak
        // pointer before handing ownership to the controller.
        page->voice().setVoicePlayback(std::make_unique<ImVoicePlaybackController>([this] {
            auto made = std::make_unique<FakeVoicePlayer>();
            player = made.get();
            return made;
        }));
    }

    // Does not wait for the toggle to finish: draining runs it as far as it can go, and it stays
    // suspended if a source or another audio user is still pending. The tests on overlapping taps
    // depend on that.
    void toggle(const ImMessage &message)
    {
        fireAndForget(page->voice().toggleVoicePlayback(message));
        drainEvents();
    }

    [[nodiscard]] ImVoicePlaybackStatus status() const { return page->voice().voicePlaybackState().status; }
    [[nodiscard]] std::optional<QString> playingId() const { return page->voice().voicePlaybackState().id; }
};

TEST(ConversationPageVoiceTest, PlaysPausesAndResumesUnderOneLeaseWithoutResolvingAgain)
{
    VoicePage f;
    const ImMessage voice = voiceMessage(QStringLiteral("v-1"), QStringLiteral("/tmp/v-1.m4a"));

    f.toggle(voice);
    EXPECT_EQ(f.status(), ImVoicePlaybackStatus::playing);
    EXPECT_EQ(f.playingId(), QStringLiteral("v-1"));
    EXPECT_EQ(f.guard.activeLeases(), 1);

    f.toggle(voice);
    EXPECT_EQ(f.status(), ImVoicePlaybackStatus::paused);
    f.toggle(voice);
    EXPECT_EQ(f.status(), ImVoicePlaybackStatus::playing);
    // Three toggles, one resolve: pausing and resuming reuse the source found for the first play.
    EXPECT_EQ(f.resolved, QStringList { QStringLiteral("v-1") });
    // Each toggle took a lease and handed the claim on; only the playing one is held.
    EXPECT_EQ(f.guard.activeLeases(), 1);

    // The voice ends by itself: its lease goes.
    ASSERT_TRUE(f.player);
    // The end comes from the player rather than from a tap, so this checks that the page gives the
    // lease back without being asked.
    f.player->emitState(VoicePlayer::PlaybackState::completed);
    drainEvents();
    EXPECT_EQ(f.guard.activeLeases(), 0);
}

TEST(ConversationPageVoiceTest, OtherAudioStopsBeforeTheVoiceStartsAndALocalCopyPlaysItsRecording)
{
    VoicePage f;
    QStringList calls;
    Completer<void> soundStopped;
    QObject sound;
    // With this user registered, taking a lease has to wait until the returned task finishes,
    // which the test decides through soundStopped.
    f.guard.registerAudioUser(&sound, [&] { return voiceTestWaitFor(soundStopped, &calls); });

    const ImMessage local = voiceMessage(QStringLiteral("local-media:abc"), QStringLiteral("/tmp/rec.m4a"));
    f.toggle(local);
    EXPECT_EQ(calls, QStringList { QStringLiteral("sound stop asked") });
    EXPECT_EQ(f.player, nullptr) << "nothing plays while another audio user is still stopping";

    // Lets the stop finish; only now may the toggle go on to make a player, which is why the
    // status is polled rather than read at once.
    soundStopped.complete();
    runUntil([&f] { return f.status() == ImVoicePlaybackStatus::playing; });
    EXPECT_EQ(calls.last(), QStringLiteral("sound stopped"));
    EXPECT_TRUE(f.resolved.isEmpty()) << "a local copy plays its own recording";
    EXPECT_EQ(f.player->source(), QUrl::fromLocalFile(QStringLiteral("/tmp/rec.m4a")));
}

TEST(ConversationPageVoiceTest, OnlyTheLatestOfTwoQuickTapsPlaysAndTheFirstLeaseIsReleased)
{
    VoicePage f;
    Completer<ImVoiceContent> firstSource;
    // Replaces the fixture's resolver: v-1 hangs until the test supplies its source, while v-2 is
    // answered at once. This makes the first tap finish after the second.
    f.client->onResolveVoicePlaybackSource = [&](ImMessage message) -> QCoro::Task<ImVoiceContent> {
        f.resolved << message.id;
        if (message.id == QStringLiteral("v-1")) {
            auto waiting = firstSource.future();
            co_return co_await std::move(waiting);
        }
        co_return *message.voice;
    };
    const ImMessage first = voiceMessage(QStringLiteral("v-1"), QStringLiteral("/tmp/v-1.m4a"));
    const ImMessage second = voiceMessage(QStringLiteral("v-2"), QStringLiteral("/tmp/v-2.m4a"));

    f.toggle(first);
    f.toggle(second);
    EXPECT_EQ(f.playingId(), QStringLiteral("v-2"));
    // The overtaken tap gets its source late. It must neither replace v-2 nor keep its lease, so
    // the count below stays at 1.
    firstSource.complete(*first.voice);
    drainEvents();
    EXPECT_EQ(f.playingId(), QStringLiteral("v-2"));
    EXPECT_EQ(f.status(), ImVoicePlaybackStatus::playing);
    EXPECT_EQ(f.guard.activeLeases(), 1);
}

TEST(ConversationPageVoiceTest, FailuresToastByKindAndGiveTheLeaseBack)
{
    struct Case {
        const char *name;
        std::function<void()> fail;
        QString toast;
    };
    // Only the damaged file tells the user to have the voice recorded again; the other two
    // failures share one toast that suggests a retry.
    const QList<Case> cases = {
        { "damaged file", [] { throw imVoiceUnavailableError(); }, QStringLiteral("该语音文件已损坏，请发送方重新录制") },
        { "another voice failure", [] { throw imInvalidVoiceError(ImInvalidVoiceReason::noProbe); },
            QStringLiteral("语音暂时无法播放，请稍后重试") },
        { "chat failure",
            [] { throw ImClientException(QStringLiteral("语音下载失败"), 6014, ImFailureKind::Transient); },
            QStringLiteral("语音暂时无法播放，请稍后重试") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        VoicePage f;
        f.client->onResolveVoicePlaybackSource = [&row](ImMessage) -> QCoro::Task<ImVoiceContent> {
            row.fail();
            // Not reached, as each `fail` throws, but it makes the lambda a coroutine, so the
            // exception travels inside the task to whoever awaits it.
            co_return ImVoiceContent();
        };
        f.toggle(voiceMessage(QStringLiteral("v-1"), QStringLiteral("/tmp/v-1.m4a")));
        EXPECT_EQ(f.toasts, QStringList { row.toast });
        EXPECT_EQ(f.guard.activeLeases(), 0);
    }
}

TEST(ConversationPageVoiceTest, FailureSummariesNameTheFailureWithoutItsText)
{
    // Takes the error by value with its concrete type, so the exception pointer holds exactly that
    // type and the summary can name it.
    const auto summary = [](auto error) {
        return ConversationVoiceHolder::voicePlaybackFailureSummary(std::make_exception_ptr(error));
    };
    // Details of several attempted sources are joined with ";" behind the type name, in the order
    // they were given.
    EXPECT_EQ(summary(imVoicePlaybackError({ QStringLiteral("source=file,error=PlayerException,code=3"),
                  QStringLiteral("source=https,error=CancelledError") })),
        QStringLiteral("error=ImVoicePlaybackException, source=file,error=PlayerException,code=3;"
                       "source=https,error=CancelledError"));
    EXPECT_EQ(summary(imVoiceUnavailableError()), QStringLiteral("error=ImVoiceUnavailableException"));
    EXPECT_EQ(summary(ClientError::chat(ClientError::Kind::State, QStringLiteral("x"))), QStringLiteral("error=ClientError"));
    // The SDK code and failure kind appear, the message text does not, as it may hold private
    // words.
    EXPECT_EQ(summary(ImClientException(QStringLiteral("秘密文本"), 6014, ImFailureKind::Transient)),
        QStringLiteral("error=ImClientException, sdkCode=6014, kind=transient"));
    EXPECT_EQ(summary(std::runtime_error("x")), QStringLiteral("error=std::runtime_error"));
}

TEST(ConversationPageVoiceTest, RecordingRefusesPlaybackStopsItAndHoldsItsOwnLease)
{
    VoicePage f;
    const ImMessage voice = voiceMessage(QStringLiteral("v-1"), QStringLiteral("/tmp/v-1.m4a"));
    f.toggle(voice);
    ASSERT_EQ(f.status(), ImVoicePlaybackStatus::playing);

    // The page is told that recording began before the recording's lease is asked for; preparing
    // then ends the running playback, whose lease goes, leaving a count of 1.
    f.page->voice().handleVoiceRecordingChanged(true);
    fireAndForget(f.page->voice().prepareVoiceRecording());
    drainEvents();
    EXPECT_EQ(f.status(), ImVoicePlaybackStatus::idle);
    EXPECT_EQ(f.guard.activeLeases(), 1) << "the recording's lease alone";

    f.toggle(voice);
    EXPECT_EQ(f.toasts.last(), QStringLiteral("请先结束录音"));
    EXPECT_EQ(f.status(), ImVoicePlaybackStatus::idle);

    // No events are drained before the check, so the lease has to be released within this call.
    f.page->voice().handleVoiceRecordingChanged(false);
    EXPECT_EQ(f.guard.activeLeases(), 0);

    // A recording that ended while its lease was still being acquired drops the lease when it arrives.
    Completer<void> soundStopped;
    QStringList calls;
    QObject sound;
    f.guard.registerAudioUser(&sound, [&] { return voiceTestWaitFor(soundStopped, &calls); });
    f.page->voice().handleVoiceRecordingChanged(true);
    fireAndForget(f.page->voice().prepareVoiceRecording());
    drainEvents();
    // The recording ends while prepareVoiceRecording() is still suspended on the other sound. When
    // that stops, the lease is granted to a recording that is already over, and keeping it would
    // leave the count at 1.
    f.page->voice().handleVoiceRecordingChanged(false);
    soundStopped.complete();
    drainEvents();
    EXPECT_EQ(f.guard.activeLeases(), 0);
}

TEST(ConversationPageVoiceTest, LeavingTheForegroundOrThePageStopsPlaybackAndReleasesEveryLease)
{
    {
        VoicePage f;
        f.toggle(voiceMessage(QStringLiteral("v-1"), QStringLiteral("/tmp/v-1.m4a")));
        ASSERT_EQ(f.guard.activeLeases(), 1);
        f.page->setAppResumed(false);
        drainEvents();
        EXPECT_EQ(f.status(), ImVoicePlaybackStatus::idle);
        EXPECT_EQ(f.guard.activeLeases(), 0);
    }
    {
        VoicePage f;
        f.toggle(voiceMessage(QStringLiteral("v-1"), QStringLiteral("/tmp/v-1.m4a")));
        ASSERT_EQ(f.guard.activeLeases(), 1);
        // Unlike the loss of the foreground above, nothing is drained afterwards: teardown must
        // have released the lease by the time it returns. The player may be destroyed or merely
        // disposed by then.
        f.page->teardown();
        EXPECT_EQ(f.guard.activeLeases(), 0);
        EXPECT_TRUE(f.player.isNull() || f.player->isDisposed());
    }
}

TEST(ConversationPageVoiceTest, ScrollingGlidesOnlyOnceTheWindowIsStill)
{
    VoicePage f;
    // A metrics change counts as the window moving, so a scroll to the bottom jumps until things
    // have been quiet for a while.
    f.page->history().didChangeMetrics();
    EXPECT_FALSE(f.page->history().bottomScrollAnimates());
    QElapsedTimer waited;
    waited.start();
    // Waits 260 ms of real time, not fixture clock time, which must be longer than the page's
    // settling delay.
    runUntil([&] { return waited.elapsed() >= 260; });
    EXPECT_TRUE(f.page->history().bottomScrollAnimates());
}

} // namespace
