/*
 * Plays voice messages on the conversation page and shares the audio output between playback,
 * recording and other sounds through leases from an audio guard. A tap acquires a lease, finds the
 * voice source, claims the lease for the player and starts it; the lease goes back once the player
 * is idle or failed. Playback and recording each have a request number that rises with a new
 * request, so a coroutine that resumes late can tell it is outdated. The page may be destroyed
 * during a wait, so a QPointer is tested before members are touched again.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "models/im/im_client_exception.h"
#include "models/im/im_voice_exceptions.h"
#include "platform/logging/named_log.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_message_config.h"
#include "services/im/im_message_sound_audio_guard.h"
#include "services/im/im_voice_playback_controller.h"
#include "services/im/im_voice_playback_sources.h"
#include "viewmodels/messages/conversation_page_texts.h"

#include <QLoggingCategory>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

// A message whose id starts with this plays from the voice content it carries; other ids are
// resolved through the chat client first.
const QString kLocalMediaVoicePrefix = QStringLiteral("local-media:");
constexpr qint64 kBottomGlideStillMs = 249;

QString voiceFailureKindName(ImFailureKind kind)
{
    switch (kind) {
    case ImFailureKind::Transient:
        return QStringLiteral("transient");
    case ImFailureKind::CredentialExpired:
        return QStringLiteral("credentialExpired");
    case ImFailureKind::Configuration:
        return QStringLiteral("configuration");
    case ImFailureKind::AccountRejected:
        return QStringLiteral("accountRejected");
    case ImFailureKind::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

// The demangled name comes in a malloc buffer, so it is copied into the QString and then given to
// std::free. If demangling fails the pointer is null, the raw type name is used, and freeing null
// does nothing.
QString voiceFailureTypeName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

// Paused counts as active, so a tap on a paused voice resumes it without resolving its source
// again.
bool isVoiceActive(ImVoicePlaybackStatus status)
{
    return status == ImVoicePlaybackStatus::playing || status == ImVoicePlaybackStatus::paused;
}

} // namespace

// Swaps in another player, or none when given null; ensureVoicePlayback then builds one on the
// next use. The old player is deleted through the event loop, because it may still be on the call
// stack when it is replaced.
void ConversationPageState::setVoicePlayback(std::unique_ptr<ImVoicePlaybackController> playback)
{
    if (m_voicePlayback) {
        m_voicePlayback->dispose();
        m_voicePlayback->deleteLater();
    }
    m_voicePlayback = playback.release();
    if (!m_voicePlayback)
        return;
    // release() ended the unique_ptr's ownership, so from here the page, as QObject parent, is
    // what deletes the player.
    m_voicePlayback->setParent(this);
    // The audio state is settled even on a detached page, otherwise a voice ending there would
    // keep its lease; only the redraw signal depends on being attached.
    connect(m_voicePlayback, &ImVoicePlaybackController::stateChanged, this, [this] {
        handleVoicePlaybackAudioState();
        if (m_attached)
            Q_EMIT changed();
    });
}

ImVoicePlaybackController &ConversationPageState::ensureVoicePlayback()
{
    if (!m_voicePlayback) {
        // Remote voices are kept in the signed-in user's private attachment folder.
        setVoicePlayback(ImVoicePlaybackController::forUser(
            m_pageIdentity.userId.value_or(QString()), ImMessageConfig::fromMap()));
    }
    return *m_voicePlayback;
}

ImVoicePlaybackState ConversationPageState::voicePlaybackState() const
{
    return m_voicePlayback ? m_voicePlayback->state() : ImVoicePlaybackState::idle();
}

// Only the address is kept, so the guard must outlive its use by this page.
void ConversationPageState::setAudioGuard(ImMessageSoundAudioGuard &guard)
{
    m_audioGuard = &guard;
}

QCoro::Task<void> ConversationPageState::toggleVoicePlayback(ImMessage message)
{
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    if (!scope)
        co_return;
    // Raised before the recording check, so even a refused tap outdates earlier ones. If a first
    // tap holds 4 and a second takes 5, the first finds 4 != 5 after its wait and starts nothing.
    const int request = ++m_fields.playbackRequest;
    if (m_fields.recording) {
        Q_EMIT toastRequested(ConversationPageTexts::kVoiceStopRecordingFirst);
        co_return;
    }
    // Reads members through this, so it may be called after a wait only once self has been tested.
    const auto stillWanted = [this, request, &scope] {
        return !m_fields.recording && request == m_fields.playbackRequest && isCurrentSessionScope(*scope);
    };
    ImMessageSoundAudioGuard &guard = m_audioGuard ? *m_audioGuard : ImMessageSoundAudioGuard::shared();
    QString stage = QStringLiteral("source");
    std::optional<ImMessageSoundAudioLease> lease;
    std::exception_ptr failure;
    try {
        // The guard first stops every other audio user, so a message sound and a voice never play together.
        auto acquiring = guard.acquire();
        lease = co_await std::move(acquiring);
        // The page is gone and the lease is not in its list yet, so nothing else would give it
        // back.
        if (!self) {
            lease->release();
            co_return;
        }
        if (stillWanted()) {
            // Listed before the next wait, so that stopVoicePlayback or disposeVoice can release
            // it while the source is still being resolved.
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
                if (!message.id.startsWith(kLocalMediaVoicePrefix)) {
                    auto resolving = chatClient()->resolveVoicePlaybackSource(message);
                    content = co_await std::move(resolving);
                    if (!self)
                        co_return;
                }
                // Resolving can take long enough for a newer tap, a recording or a session change,
                // so the request is tested once more before any sound starts.
                if (stillWanted()) {
                    stage = QStringLiteral("player");
                    // Claimed before the player starts, so that its state changes find the lease
                    // to release. The player is asked for again because setVoicePlayback may have
                    // replaced it during the wait.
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
    // An outdated request fails silently; its toast would otherwise appear over the voice the user
    // chose afterwards.
    if (failure && request == m_fields.playbackRequest && isCurrentSessionScope(*scope)) {
        qCDebug(NamedLog::im().category()).noquote()
            << QStringLiteral("IM voice playback failed: stage=%1, %2").arg(stage, voicePlaybackFailureSummary(failure));
        bool damaged = false;
        // An exception_ptr reveals its type only by being rethrown, so the damaged file case is
        // picked out with a catch.
        try {
            std::rethrow_exception(failure);
        } catch (const ImVoiceUnavailableException &) {
            damaged = true;
        } catch (...) {
        }
        if (m_attached)
            Q_EMIT toastRequested(damaged ? ConversationPageTexts::kVoiceFileDamaged : ConversationPageTexts::kVoiceUnavailableNow);
    }
    if (m_attached)
        handleVoicePlaybackAudioState();
    // An unclaimed lease belongs to a request that was outdated or failed before reaching the
    // player. A claimed one stays with the player until it stops or another claim takes over.
    if (lease && !(m_claimedPlaybackLease && *m_claimedPlaybackLease == *lease))
        releaseVoicePlaybackAudio(*lease);
}

QCoro::Task<void> ConversationPageState::stopVoicePlayback()
{
    ++m_fields.playbackRequest;
    // Iterates over a copy, because each release removes its lease from the member list.
    const QList<ImMessageSoundAudioLease> leases = m_voicePlaybackLeases;
    std::exception_ptr failure;
    // An error from the player is held back until the leases are released, so a failing stop does
    // not keep the audio occupied.
    try {
        if (m_voicePlayback)
            m_voicePlayback->stop();
    } catch (...) {
        failure = std::current_exception();
    }
    for (const ImMessageSoundAudioLease &lease : leases)
        releaseVoicePlaybackAudio(lease);
    if (failure)
        std::rethrow_exception(failure);
    co_return;
}

// The lease is taken by value because callers pass *m_claimedPlaybackLease, which is reset here
// before the release. The same lease can arrive twice: once from stopVoicePlayback and again when
// the interrupted toggle ends.
void ConversationPageState::releaseVoicePlaybackAudio(ImMessageSoundAudioLease lease)
{
    m_voicePlaybackLeases.removeAll(lease);
    if (m_claimedPlaybackLease && *m_claimedPlaybackLease == lease)
        m_claimedPlaybackLease.reset();
    lease.release();
}

void ConversationPageState::claimVoicePlaybackAudio(ImMessageSoundAudioLease lease)
{
    // The new claim is stored first, so releasing the previous lease does not clear it. Claiming
    // the same lease again releases nothing.
    const std::optional<ImMessageSoundAudioLease> previous = std::exchange(m_claimedPlaybackLease, lease);
    if (previous && !(*previous == lease))
        releaseVoicePlaybackAudio(*previous);
}

void ConversationPageState::handleVoicePlaybackAudioState()
{
    if (!m_voicePlayback || !m_claimedPlaybackLease)
        return;
    // Every other status, paused included, keeps the lease.
    const ImVoicePlaybackStatus status = m_voicePlayback->state().status;
    if (status == ImVoicePlaybackStatus::idle || status == ImVoicePlaybackStatus::failed)
        releaseVoicePlaybackAudio(*m_claimedPlaybackLease);
}

// Describes an error for logging without the message text of general exceptions. A chat client
// error of kind Transient without a code gives "error=ImClientException, sdkCode=null,
// kind=transient".
QString ConversationPageState::voicePlaybackFailureSummary(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ImVoicePlaybackException &playback) {
        return QStringLiteral("error=ImVoicePlaybackException, ") + playback.diagnostic();
    } catch (const ImClientException &chat) {
        return QStringLiteral("error=ImClientException, sdkCode=%1, kind=%2")
            .arg(chat.code() ? QString::number(*chat.code()) : QStringLiteral("null"), voiceFailureKindName(chat.kind()));
    } catch (const std::exception &other) {
        return QStringLiteral("error=") + voiceFailureTypeName(typeid(other));
    } catch (...) {
        return QStringLiteral("error=unknown");
    }
}

// Needs handleVoiceRecordingChanged(true) to have run first: if the recording flag is not set when
// the lease arrives, the lease is released at once.
QCoro::Task<void> ConversationPageState::prepareVoiceRecording()
{
    const QPointer<ConversationPageState> self(this);
    const int request = ++m_fields.recordingRequest;
    ImMessageSoundAudioGuard &guard = m_audioGuard ? *m_audioGuard : ImMessageSoundAudioGuard::shared();
    auto acquiring = guard.acquire();
    ImMessageSoundAudioLease lease = co_await std::move(acquiring);
    if (!self || !m_attached || !m_fields.recording || request != m_fields.recordingRequest) {
        lease.release();
        co_return;
    }
    if (m_recordingLease)
        m_recordingLease->release();
    m_recordingLease = lease;
    // Also outdates a toggle that is still waiting for its source, so no voice starts into the
    // recording.
    auto stopping = stopVoicePlayback();
    co_await std::move(stopping);
}

void ConversationPageState::handleVoiceRecordingChanged(bool recording)
{
    m_fields.recording = recording;
    if (recording)
        return;
    // A recording lease still being acquired is dropped when it arrives.
    ++m_fields.recordingRequest;
    releaseVoiceRecordingAudio();
}

void ConversationPageState::releaseVoiceRecordingAudio()
{
    // The member is emptied before the release, so a second call finds nothing to do.
    std::optional<ImMessageSoundAudioLease> lease = std::exchange(m_recordingLease, std::nullopt);
    if (lease)
        lease->release();
}

void ConversationPageState::disposeVoice()
{
    if (m_voicePlayback)
        m_voicePlayback->dispose();
    // The list is emptied first and the leases are released directly, without going through the
    // per-lease bookkeeping.
    const QList<ImMessageSoundAudioLease> leases = std::exchange(m_voicePlaybackLeases, {});
    for (ImMessageSoundAudioLease lease : leases)
        lease.release();
    m_claimedPlaybackLease.reset();
    // While recording the composer's own teardown reports its end, which releases the lease.
    if (!m_fields.recording)
        releaseVoiceRecordingAudio();
}

// True once the layout has been still for longer than the limit: 249 ms after the last metrics
// change it is false, at 250 ms it is true.
bool ConversationPageState::bottomScrollAnimates() const
{
    return layoutClockMs() - m_fields.lastMetricsChangeMs > kBottomGlideStillMs;
}
