/*
 * Carries the user's avatar and nickname to the chat client when the key built from them changes.
 * sync() compares the current key with the last pushed one, push() queues pushStep() on the SDK
 * and handles its outcome, and pushStep() checks the conditions again when its turn comes.
 * m_inFlight spans the whole of push(), so a sync() in between returns at once and push() makes up
 * for it by comparing keys at its end.
 */
#include "services/im/im_own_profile_sync.h"

#include "async/fire_and_forget.h"
#include "managers/qn_user_providers.h"
#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_host.h"
#include "services/im/im_connection_timer.h"
#include "services/im/im_sdk_identity.h"
#include "utils/clock_timer.h"

#include <QPointer>

ImOwnProfileSync::ImOwnProfileSync(
    ImConnectionHost &host, Ref ref, std::shared_ptr<ImChatClient> client, ImSdkIdentity &sdk, Clock &clock)
    : m_host(host)
    , m_ref(std::move(ref))
    , m_client(std::move(client))
    , m_sdk(sdk)
    , m_clock(clock)
{
}

// Defined here because the header only forward-declares ClockTimer, and destroying the unique_ptr
// needs the complete type.
ImOwnProfileSync::~ImOwnProfileSync() = default;

void ImOwnProfileSync::cancelRetry()
{
    imConnectionTimer::drop(m_retryTimer);
}

std::optional<ImOwnProfileKey> ImOwnProfileSync::currentKey() const
{
    if (m_host.isDisposed() || !m_ref.mounted())
        return std::nullopt;
    const std::optional<QNUser> user = m_ref.read(qnCurrentUserProvider);
    if (!user)
        return std::nullopt;
    const std::optional<SessionState> session = m_ref.read(sessionStoreProvider);
    // For user id 42 the session's account key must be "sub:42"; otherwise user and session belong
    // to different accounts and there is no key.
    if (imConnectionAccountKey(session) != QStringLiteral("sub:") + user->id)
        return std::nullopt;
    // The generation is part of the key, so a new connection pushes again even with an unchanged
    // profile.
    return ImOwnProfileKey { m_host.generation(), user->id, user->profileVersion, user->nickname, user->avatarUrl };
}

void ImOwnProfileSync::sync()
{
    if (m_host.isDisposed() || !m_host.inForeground() || m_inFlight || !m_host.isSettled())
        return;
    const qint64 generation = m_host.generation();
    const std::optional<ImOwnProfileKey> key = currentKey();
    if (!key || key == m_synced || !m_host.isCurrent(generation))
        return;
    m_inFlight = true;
    fireAndForget(push(generation, *key), [](std::exception_ptr) {});
}

QCoro::Task<void> ImOwnProfileSync::push(qint64 generation, ImOwnProfileKey key)
{
    const QPointer<ImOwnProfileSync> self(this);
    std::exception_ptr failure;
    try {
        auto queued = m_sdk.serialize([this, generation, key] { return pushStep(generation, key); });
        co_await std::move(queued);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        m_failures = 0;
    } else {
        // Unknown exceptions count as retryable; only the two rejections below do not.
        bool retryable = true;
        try {
            std::rethrow_exception(failure);
        } catch (const ImClientException &clientFailure) {
            retryable = clientFailure.kind() != ImFailureKind::Configuration
                && clientFailure.kind() != ImFailureKind::AccountRejected;
        } catch (...) {
        }
        if (retryable && m_host.isCurrent(generation) && m_host.inForeground()) {
            const std::chrono::seconds delay = imConnectionTimer::retryDelay(m_failures);
            ++m_failures;
            imConnectionTimer::drop(m_retryTimer);
            m_retryTimer = imConnectionTimer::start(m_clock, this, delay, [this] {
                imConnectionTimer::drop(m_retryTimer);
                sync();
            });
        }
    }
    // Cleared first, or the sync() below would return at once. The comparison is with the key just
    // tried, not with m_synced, so a failed push of an unchanged key waits for its timer instead
    // of looping.
    m_inFlight = false;
    if (!m_host.isDisposed() && currentKey() != key)
        sync();
}

QCoro::Task<void> ImOwnProfileSync::pushStep(qint64 generation, ImOwnProfileKey key)
{
    const QPointer<ImOwnProfileSync> self(this);
    // The step may have waited in the queue, so what sync() checked can have changed by now.
    if (!m_host.isCurrent(generation) || !m_host.inForeground() || currentKey() != key || !m_host.isSettled()
        || !m_client)
        co_return;
    const std::shared_ptr<ImChatClient> client = m_client;
    auto updating = client->updateSelfProfile(key.avatarUrl.value_or(QString()), key.nickname.value_or(QString()));
    co_await std::move(updating);
    if (self && m_host.isCurrent(generation))
        m_synced = key;
}
