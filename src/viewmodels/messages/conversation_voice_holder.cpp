/*
 * Drives voice playback and recording for a conversation screen through leases on one audio guard.
 * A toggle takes a number from m_playbackRequest, awaits a lease, resolves the source if needed
 * and hands it to the player; after the lease and the source arrive it goes on only if its number
 * is still the latest, no recording runs and the session is the same. The player's state changes
 * come back through handleVoicePlaybackAudioState(), which gives up the claimed lease once
 * playback is idle or failed. Recording has its own counter and lease, and taking that lease stops
 * playback. Both coroutines that await check that the holder still exists before touching its
 * members.
 */
#include "viewmodels/messages/conversation_voice_holder.h"

#include "models/im/im_client_exception.h"
#include "models/im/im_voice_exceptions.h"
#include "platform/logging/named_log.h"
#include "services/im/im_chat_client.h"
#include "models/im/im_message_config.h"
#include "services/im/im_message_sound_audio_guard.h"
#include "services/im/im_voice_playback_controller.h"
#include "services/im/im_voice_playback_sources.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/im_conversation_load_failure.h"

#include <QLoggingCategory>

#include <typeinfo>
#include <utility>

namespace {

// A paused voice counts as active too: its source is already loaded, so the next toggle can go
// straight to the player.
bool isVoiceActive(ImVoicePlaybackStatus status)
{
    return status == ImVoicePlaybackStatus::playing || status == ImVoicePlaybackStatus::paused;
}

} // namespace

ConversationVoiceHolder::ConversationVoiceHolder(ConversationPageContext &context)
    : ConversationSectionHolder(ConversationVoiceState {}, context)
{
}

ConversationVoiceHolder::~ConversationVoiceHolder() = default;

// Ownership moves from the unique_ptr to this holder as QObject parent. Passing null only removes
// the current player.
void ConversationVoiceHolder::setVoicePlayback(std::unique_ptr<ImVoicePlaybackController> playback)
{
    if (m_voicePlayback) {
        m_voicePlayback->dispose();
        // Deletion waits for the event loop, so a player replaced from within one of its own
        // signals is not destroyed while still on the call stack.
        m_voicePlayback->deleteLater();
    }
    m_voicePlayback = playback.release();
    if (!m_voicePlayback)
        return;
    m_voicePlayback->setParent(this);
    // The lease is settled before playbackChanged goes out, so listeners run after the
    // bookkeeping. A detached screen still settles the lease but gets no signal.
    connect(m_voicePlayback, &ImVoicePlaybackController::stateChanged, this, [this] {
        handleVoicePlaybackAudioState();
        if (m_context.isAttached())
            Q_EMIT playbackChanged();
    });
}

// The user id is read only when the player is made; later calls return the same player without
// looking at the identity again.
ImVoicePlaybackController &ConversationVoiceHolder::ensureVoicePlayback()
{
    if (!m_voicePlayback) {
        // Remote voices are kept in the signed-in user's private attachment folder.
        setVoicePlayback(ImVoicePlaybackController::forUser(
            m_context.pageIdentity().userId.value_or(QString()), ImMessageConfig::fromMap()));
    }
    return *m_voicePlayback;
}

ImMessageSoundAudioGuard &ConversationVoiceHolder::audioGuard() const
{
    return m_audioGuard ? *m_audioGuard : ImMessageSoundAudioGuard::shared();
}

// Reading the state does not create a player; without one the answer is idle.
ImVoicePlaybackState ConversationVoiceHolder::voicePlaybackState() const
{
    return m_voicePlayback ? m_voicePlayback->state() : ImVoicePlaybackState::idle();
}

void ConversationVoiceHolder::setAudioGuard(ImMessageSoundAudioGuard &guard)
{
    // Only the address is kept, so the guard must outlive its use here.
    m_audioGuard = &guard;
}

QCoro::Task<void> ConversationVoiceHolder::toggleVoicePlayback(ImMessage message)
{
    // The holder can be destroyed during any co_await below, so self is checked after each one
    // before a member is used.
    const QPointer<ConversationVoiceHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    if (!scope)
        co_return;
    // Counted before the recording check, so even a toggle refused below outdates one that is
    // still waiting. For example, toggle 1 awaits its source, toggle 2 raises the counter to 2,
    // and toggle 1 then finds 1 != 2 and starts nothing.
    const int request = ++m_playbackRequest;
    if (state().recording) {
        m_context.toast(ConversationPageTexts::kVoiceStopRecordingFirst);
        co_return;
    }
    // Reads members through this, so it may only be called once self has been checked.
    const auto stillWanted = [this, request, &scope] {
        return !state().recording && request == m_playbackRequest && m_context.isCurrentSessionScope(*scope);
    };
    ImMessageSoundAudioGuard &guard = audioGuard();
    QString stage = QStringLiteral("source");
    std::optional<ImMessageSoundAudioLease> lease;
    std::exception_ptr failure;
    try {
        // The guard first stops every other audio user, so a message sound and a voice never play together.
        auto acquiring = guard.acquire();
        lease = co_await std::move(acquiring);
        if (!self) {
            lease->release();
            co_return;
        }
        if (stillWanted()) {
            // Listed from here on, so that stopVoicePlayback() and teardown() can release it while
            // this toggle is still awaiting. An outdated toggle skips this and its lease is
            // released at the end.
            m_voicePlaybackLeases.append(*lease);
            ImVoicePlaybackController &playback = ensureVoicePlayback();
            const ImVoicePlaybackState now = playback.state();
            if (now.belongsTo(message.id) && isVoiceActive(now.status)) {
                // Pause or resume: the source is already known.
                claimVoicePlaybackAudio(*lease);
                auto toggling = playback.toggle(message.id, message.voice);
                co_await std::move(toggling);
                if (!self)
                    co_return;
            } else {
                std::optional<ImVoiceContent> content = message.voice;
                // A message whose id starts with local-media: plays from the voice content it
                // carries; other messages first ask the chat client for a source.
                if (!message.id.startsWith(QStringLiteral("local-media:"))) {
                    auto resolving = m_context.chatClient()->resolveVoicePlaybackSource(message);
                    content = co_await std::move(resolving);
                    if (!self)
                        co_return;
                }
                // Resolving may take a while, in which another voice may be tapped, recording may
                // start or the session may change, so the check is repeated before the player is
                // touched.
                if (stillWanted()) {
                    stage = QStringLiteral("player");
                    // Claimed before the player starts, so that an idle or failed state reported
                    // during the start finds this lease to release.
                    claimVoicePlaybackAudio(*lease);
                    auto starting = ensureVoicePlayback().toggle(message.id, content);
                    co_await std::move(starting);
                    if (!self)
                        co_return;
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // A failure of an outdated toggle or an earlier session is dropped without log or toast, as
    // the user has moved on.
    if (failure && request == m_playbackRequest && m_context.isCurrentSessionScope(*scope)) {
        qCDebug(NamedLog::im().category()).noquote() << QStringLiteral("IM voice playback failed: stage=%1, %2")
                                                            .arg(stage, voicePlaybackFailureSummary(failure));
        bool damaged = false;
        // Rethrown only to look at its type: a ClientError may mean a damaged file, and anything
        // else keeps the general unavailable text.
        try {
            std::rethrow_exception(failure);
        } catch (const ClientError &own) {
            damaged = isImVoiceUnavailable(own);
        } catch (...) {
        }
        if (m_context.isAttached())
            m_context.toast(
                damaged ? ConversationPageTexts::kVoiceFileDamaged : ConversationPageTexts::kVoiceUnavailableNow);
    }
    if (m_context.isAttached())
        handleVoicePlaybackAudioState();
    // Covers the toggles that never claimed their lease: outdated, or failed before the player. A
    // claimed lease stays held while the voice plays or is paused.
    if (lease && !(m_claimedPlaybackLease && *m_claimedPlaybackLease == *lease))
        releaseVoicePlaybackAudio(*lease);
}

QCoro::Task<void> ConversationVoiceHolder::stopVoicePlayback()
{
    // Raised first, so a toggle still awaiting its lease or source does not start a voice after
    // this stop.
    ++m_playbackRequest;
    // A copy, because releaseVoicePlaybackAudio() removes entries from the member list during the
    // loop.
    const QList<ImMessageSoundAudioLease> leases = m_voicePlaybackLeases;
    std::exception_ptr failure;
    try {
        if (m_voicePlayback)
            m_voicePlayback->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    for (const ImMessageSoundAudioLease &lease : leases)
        releaseVoicePlaybackAudio(lease);
    // An error from the player is held back until the leases are released, then passed on to the
    // caller.
    if (failure)
        std::rethrow_exception(failure);
    co_return;
}

// The lease is taken by value because a caller may pass *m_claimedPlaybackLease, which is reset
// here before release() runs.
void ConversationVoiceHolder::releaseVoicePlaybackAudio(ImMessageSoundAudioLease lease)
{
    m_voicePlaybackLeases.removeAll(lease);
    if (m_claimedPlaybackLease && *m_claimedPlaybackLease == lease)
        m_claimedPlaybackLease.reset();
    lease.release();
}

void ConversationVoiceHolder::claimVoicePlaybackAudio(ImMessageSoundAudioLease lease)
{
    // The new claim is stored before the old lease is released; otherwise that release would match
    // and clear the claim. Claiming the same lease again, as on pause and resume, releases
    // nothing.
    const std::optional<ImMessageSoundAudioLease> previous = std::exchange(m_claimedPlaybackLease, lease);
    if (previous && !(*previous == lease))
        releaseVoicePlaybackAudio(*previous);
}

void ConversationVoiceHolder::handleVoicePlaybackAudioState()
{
    if (!m_voicePlayback || !m_claimedPlaybackLease)
        return;
    // Only idle and failed end the claim. Paused keeps it, so a resume still has its audio.
    const ImVoicePlaybackStatus status = m_voicePlayback->state().status;
    if (status == ImVoicePlaybackStatus::idle || status == ImVoicePlaybackStatus::failed)
        releaseVoicePlaybackAudio(*m_claimedPlaybackLease);
}

// Needs a non-null exception, since it is rethrown to find its type. Handlers are tried in order,
// so the specific ones stand before std::exception. A chat error without a code is logged as
// sdkCode=null.
QString ConversationVoiceHolder::voicePlaybackFailureSummary(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &own) {
        if (const std::optional<QString> diagnostic = imVoicePlaybackDiagnostic(own))
            return QStringLiteral("error=ImVoicePlaybackException, ") + *diagnostic;
        return QStringLiteral("error=") + imVoiceFailureLogName(own).value_or(imFailureTypeName(typeid(own)));
    } catch (const ImClientException &chat) {
        return QStringLiteral("error=ImClientException, sdkCode=%1, kind=%2")
            .arg(chat.code() ? QString::number(*chat.code()) : QStringLiteral("null"), imFailureKindName(chat.kind()));
    } catch (const std::exception &other) {
        return QStringLiteral("error=") + imFailureTypeName(typeid(other));
    } catch (...) {
        return QStringLiteral("error=unknown");
    }
}

QCoro::Task<void> ConversationVoiceHolder::prepareVoiceRecording()
{
    const QPointer<ConversationVoiceHolder> self(this);
    const int request = ++m_recordingRequest;
    auto acquiring = audioGuard().acquire();
    ImMessageSoundAudioLease lease = co_await std::move(acquiring);
    // The lease is kept only if recording is already set in the state when it arrives and no newer
    // start or end has raised the counter.
    if (!self || !m_context.isAttached() || !state().recording || request != m_recordingRequest) {
        lease.release();
        co_return;
    }
    if (m_recordingLease)
        m_recordingLease->release();
    m_recordingLease = lease;
    // Stopping also raises m_playbackRequest, so a voice still being prepared does not start over
    // the recording.
    auto stopping = stopVoicePlayback();
    co_await std::move(stopping);
}

void ConversationVoiceHolder::handleVoiceRecordingChanged(bool recording)
{
    if (state().recording != recording)
        update([recording](ConversationVoiceState &f) { f.recording = recording; });
    // The steps after this also run when the state was already false, so a repeated end still
    // cancels a pending lease.
    if (recording)
        return;
    // A recording lease still being acquired is dropped when it arrives.
    ++m_recordingRequest;
    releaseVoiceRecordingAudio();
}

void ConversationVoiceHolder::releaseVoiceRecordingAudio()
{
    // Emptied before the release, so a second call finds nothing to release.
    std::optional<ImMessageSoundAudioLease> lease = std::exchange(m_recordingLease, std::nullopt);
    if (lease)
        lease->release();
}

void ConversationVoiceHolder::teardown()
{
    // Both counters move before the player is disposed, so a coroutine resumed later sees itself
    // as outdated.
    ++m_playbackRequest;
    ++m_recordingRequest;
    if (m_voicePlayback)
        m_voicePlayback->dispose();
    const QList<ImMessageSoundAudioLease> leases = std::exchange(m_voicePlaybackLeases, {});
    for (ImMessageSoundAudioLease lease : leases)
        lease.release();
    m_claimedPlaybackLease.reset();
    // While recording the composer's own teardown reports its end, which releases the lease.
    if (!state().recording)
        releaseVoiceRecordingAudio();
}
