// The SDK queue and the identity clean-up of the chat connection: everything that reaches the chat SDK runs one at
// a time, and the old identity (push registration, SDK login) is cleaned before the next login.

#include "services/im/im_connection_controller.h"

#include "platform/logging/named_log.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_texts.h"
#include "services/im/im_connection_wait.h"

using namespace std::chrono_literals;

namespace {

// Queues SDK work, removes the previous identity and binds the read cache to a new ticket.
// Clean-up is driven by two flags, m_pushCleanupPending and m_sdkLogoutPending, which are cleared
// step by step, so a later pass repeats just what is still open. The order is fixed: recipient,
// preference writes, push registration, SDK logout. Cache binding stands apart and may fail or run
// late without stopping its caller.
constexpr std::chrono::milliseconds kImReadCacheBindLimit { 2000 };

} // namespace

QCoro::Task<void> ImConnectionController::serializeSdk(std::function<QCoro::Task<void>()> operation)
{
    return m_sdkQueue.enqueue<void>(std::move(operation));
}

void ImConnectionController::queueIdentityCleanup()
{
    m_identityCleanup = SharedTask<void>(serializeSdk([this] { return cleanIdentity(); }));
}

// Failures of the steps come out as one Transient exception, a kind that handleAttemptFailure
// answers with a retry and not with stopRecovery.
QCoro::Task<void> ImConnectionController::cleanIdentity()
{
    if (!m_sdkLogoutPending && !m_pushCleanupPending)
        co_return;
    bool failed = false;
    try {
        auto steps = cleanIdentitySteps();
        co_await std::move(steps);
    } catch (...) {
        failed = true;
    }
    if (failed)
        throw ImClientException(imConnectionTexts::oldIdentityPending(), std::nullopt, ImFailureKind::Transient);
}

QCoro::Task<void> ImConnectionController::cleanIdentitySteps()
{
    const QPointer<ImConnectionController> self(this);
    setPushRecipient(std::nullopt);
    auto writes = waitForPreferenceWrites();
    co_await std::move(writes);
    requireOwner(self);
    std::exception_ptr pushFailure;
    try {
        auto cleaning = cleanPushRegistration();
        co_await std::move(cleaning);
    } catch (...) {
        pushFailure = std::current_exception();
    }
    requireOwner(self);
    if (!pushFailure) {
        // A failure that carries a push client code leaves this flag set and lets the logout go
        // on. Other failures are rethrown before the logout, so both steps stay pending.
        m_pushCleanupPending = false;
    } else if (const std::optional<qint64> code = pushCleanupFailureCode(pushFailure)) {
        NamedLog::imRecovery().line(
            QStringLiteral("phase=push_cleanup result=deferred_no_local_identity code=%1").arg(*code));
    } else {
        std::rethrow_exception(pushFailure);
    }
    if (m_sdkLogoutPending) {
        if (m_client) {
            // The local pointer keeps the client alive until its logout ends, even if m_client
            // changes during the wait.
            const std::shared_ptr<ImChatClient> client = m_client;
            auto loggingOut = client->logout();
            co_await std::move(loggingOut);
            requireOwner(self);
        }
        // Reached without a client too, as there is then nothing to log out. A logout that throws
        // leaves the flag set.
        m_sdkLogoutPending = false;
    }
}

QCoro::Task<void> ImConnectionController::bindReadCache(ImSession ticket)
{
    const std::shared_ptr<ChatReadCache> cache = m_ref.read(chatReadCacheProvider);
    if (!cache || !cache->isEnabled())
        co_return;
    try {
        auto binding = imBoundedWait(cache->bind(std::move(ticket)), m_clock, kImReadCacheBindLimit,
            QStringLiteral("chat read cache bind"));
        co_await std::move(binding);
    } catch (...) {
        // The cache logs its own failures; a slow bind does not hold the login.
    }
}
