/*
 * Forwards the chat connection's login, foreground and clean-up steps to the push and preference
 * providers, all reached through one Ref. The four plain setters do nothing once that Ref is no
 * longer mounted. The coroutines look up their worker when they run and wait for its task.
 */
#include "services/im/im_connection_push_side.h"

#include "platform/push/tim_push_client_error.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_notification_preference_synchronizer.h"
#include "services/im/im_preference_sync_trigger.h"
#include "services/im/im_push_binding.h"
#include "services/push/tim_push_cleanup.h"
#include "services/push/tim_push_providers.h"

ImConnectionPushSide::ImConnectionPushSide(Ref ref)
    : m_ref(std::move(ref))
{
}

void ImConnectionPushSide::beginLogin()
{
    if (m_ref.mounted())
        m_ref.read(imPushBindingProvider.notifier())->beginLogin();
}

void ImConnectionPushSide::bindApp(const ImSession &ticket)
{
    if (m_ref.mounted())
        m_ref.read(imPushBindingProvider.notifier())->bindApp(ticket.sdkAppId);
}

void ImConnectionPushSide::setRecipient(std::optional<QString> imUserId)
{
    if (m_ref.mounted())
        m_ref.read(imPushRecipientProvider.notifier())->set(std::move(imUserId));
}

void ImConnectionPushSide::setForeground(bool foreground)
{
    if (m_ref.mounted())
        m_ref.read(imNotificationPreferenceForegroundProvider.notifier())->set(foreground);
}

QCoro::Task<void> ImConnectionPushSide::waitForPreferenceWrites()
{
    // The local shared pointer lives in the coroutine frame, so the synchronizer outlasts the wait
    // below.
    const std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer
        = m_ref.read(imNotificationPreferenceSynchronizerProvider);
    if (!synchronizer)
        co_return;
    auto writes = synchronizer->lastSdkWrite();
    co_await std::move(writes);
}

QCoro::Task<void> ImConnectionPushSide::cleanRegistration()
{
    const std::shared_ptr<TimPushCleanup> cleanup = m_ref.read(timPushCleanupProvider);
    auto cleaning = cleanup->clean();
    co_await std::move(cleaning);
}

// Rethrowing is how the stored exception's type is found. The pointer must not be null, since
// rethrowing a null one is undefined.
std::optional<qint64> ImConnectionPushSide::cleanupFailureCode(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ClientError &pushFailure) {
        // An error of another domain leaves the handler and ends as no code, so its number is
        // never taken for a push code.
        if (pushFailure.domain() == ClientError::Domain::Push)
            return pushFailure.code();
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<void> ImConnectionPushSide::syncPreferences(
    std::shared_ptr<ImChatClient> client, ImPreferenceSyncTrigger trigger, std::function<bool()> go)
{
    const std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer
        = m_ref.read(imNotificationPreferenceSynchronizerProvider);
    if (!synchronizer || !client)
        co_return;
    // The synchronizer gets a plain reference to the client; the by-value shared pointer in this
    // frame keeps it valid until the sync ends.
    auto syncing = synchronizer->syncLatest(*client, trigger, std::move(go));
    co_await std::move(syncing);
}
