/*
 * Exercises voice playback and recording against a counted audio guard and a fake player. A toggle
 * resolves the message's voice content, has the playback controller make a player and takes a
 * lease on the guard; stopping gives the lease back. The tests read the same three traces after
 * each step: the playback status, the number of active leases and the player itself. The context
 * has to be attached for playback to start, and a recording's lease outlives the holder's teardown
 * until the recording is reported as ended.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/fire_and_forget.h"
#include "services/im/im_message_sound_audio_guard.h"
#include "services/im/im_voice_playback_controller.h"
#include "support/fake_voice_player.h"

#include <gtest/gtest.h>

namespace {

using namespace conversationpagetest;
using testsupport::FakeVoicePlayer;

// The voice holder on its own: a context of its own and no neighbour holders, which voice never reaches.
struct LoneVoiceHolder : ConversationPageFixture {
    // Declared before the voice holder that is built on it, so it is destroyed after it.
    std::unique_ptr<ConversationPageContext> context;
    std::unique_ptr<ConversationVoiceHolder> voice;
    ImMessageSoundAudioGuard guard;
    // The controller owns the player; this pointer only watches it and turns null once the player
    // is deleted.
    QPointer<FakeVoicePlayer> player;
    int playbackChanges = 0;

    LoneVoiceHolder()
    {
        signInAndMarkGuardsReady();
        // Answers with the content the message already carries, so each message toggled here needs
        // its voice field set, as voiceMessage() does.
        client->onResolveVoicePlaybackSource
            = [](ImMessage message) -> QCoro::Task<ImVoiceContent> { co_return *message.voice; };
        context = std::make_unique<ConversationPageContext>(
            *container, conversationArgs(ImConversationKey::c2c(kPeer)), clock);
        context->attach();
        QObject::connect(context.get(), &ConversationPageContext::toastRequested, context.get(),
            [this](const QString &text) { toasts << text; });
        voice = std::make_unique<ConversationVoiceHolder>(*context);
        QObject::connect(
            voice.get(), &ConversationVoiceHolder::playbackChanged, voice.get(), [this] { ++playbackChanges; });
        voice->setAudioGuard(guard);
        voice->setVoicePlayback(std::make_unique<ImVoicePlaybackController>([this] {
            auto made = std::make_unique<FakeVoicePlayer>();
            player = made.get();
            return made;
        }));
    }

    [[nodiscard]] static ImMessage voiceMessage(const QString &id)
    {
        ImMessage message = pageMessage(id, 5);
        message.kind = ImMessageKind::Voice;
        ImVoiceContent content;
        content.durationSeconds = 2;
        content.localPath = QStringLiteral("/tmp/") + id + QStringLiteral(".m4a");
        message.voice = content;
        return message;
    }

    void toggle(const ImMessage &message)
    {
        // The toggle is started without waiting for its end; draining the events lets it get far
        // enough for the status and leases to be read.
        fireAndForget(voice->toggleVoicePlayback(message));
        drainEvents();
    }
};

TEST(ConversationVoiceHolderTest, PlaysOnItsOwnAndTellsEveryPlayerChange)
{
    LoneVoiceHolder f;
    f.toggle(LoneVoiceHolder::voiceMessage(QStringLiteral("v-1")));
    EXPECT_EQ(f.voice->voicePlaybackState().status, ImVoicePlaybackStatus::playing);
    EXPECT_EQ(f.guard.activeLeases(), 1);
    EXPECT_GT(f.playbackChanges, 0);

    testsupport::runTask(f.voice->stopVoicePlayback());
    EXPECT_EQ(f.voice->voicePlaybackState().status, ImVoicePlaybackStatus::idle);
    EXPECT_EQ(f.guard.activeLeases(), 0);
}

TEST(ConversationVoiceHolderTest, OutsideTheScreensScopeNothingPlays)
{
    LoneVoiceHolder f;
    f.context->detach();
    f.toggle(LoneVoiceHolder::voiceMessage(QStringLiteral("v-1")));
    EXPECT_EQ(f.voice->voicePlaybackState().status, ImVoicePlaybackStatus::idle);
    EXPECT_EQ(f.guard.activeLeases(), 0);
    // The refusal is silent: a detached context gets no toast either.
    EXPECT_TRUE(f.toasts.isEmpty());
}

TEST(ConversationVoiceHolderTest, TeardownDuringARecordingLeavesItsLeaseToTheComposer)
{
    LoneVoiceHolder f;
    f.toggle(LoneVoiceHolder::voiceMessage(QStringLiteral("v-1")));
    f.voice->handleVoiceRecordingChanged(true);
    EXPECT_TRUE(f.voice->state().recording);
    // Playback held one lease and the recording takes one, so a count of 1 afterwards means that
    // playback's lease is gone.
    fireAndForget(f.voice->prepareVoiceRecording());
    drainEvents();
    ASSERT_EQ(f.guard.activeLeases(), 1) << "the recording's lease alone";

    f.context->detach();
    f.voice->teardown();
    EXPECT_EQ(f.guard.activeLeases(), 1);
    // Either outcome will do: the player is already deleted, or it still exists but has been
    // disposed.
    EXPECT_TRUE(f.player.isNull() || f.player->isDisposed());
    // The composer's own teardown reports the recording's end.
    f.voice->handleVoiceRecordingChanged(false);
    EXPECT_EQ(f.guard.activeLeases(), 0);
}

} // namespace
