// What the chat connection tells the push and notification-preference side: which login is current (the push
// binding and recipient), whether the app counts as in the foreground, and the clean-up of the push registration.

#include "services/im/im_connection_controller.h"

#include "platform/push/tim_push_client_exception.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_notification_preference_synchronizer.h"
#include "services/im/im_preference_sync_trigger.h"
#include "services/im/im_push_binding.h"
#include "services/push/tim_push_cleanup.h"
#include "services/push/tim_push_providers.h"

// Passes the connection's login state to the providers for push and notification preferences, and
// runs the slower work on that side. The four setters do nothing once m_ref is no longer mounted,
// so a late call has no effect. cleanIdentitySteps uses the recipient setter, the wait for
// preference writes and the push clean-up in that order, then pushCleanupFailureCode to decide
// whether a failure may be deferred.
void ImConnectionController::beginPushBinding()
{
    if (m_ref.mounted())
        m_ref.read(imPushBindingProvider.notifier())->beginLogin();
}

void ImConnectionController::completePushBinding(const ImSession &ticket)
{
    if (m_ref.mounted())
        m_ref.read(imPushBindingProvider.notifier())->bindApp(ticket.sdkAppId);
}

void ImConnectionController::setPushRecipient(std::optional<QString> imUserId)
{
    if (m_ref.mounted())
        m_ref.read(imPushRecipientProvider.notifier())->set(std::move(imUserId));
}

void ImConnectionController::setPreferenceForeground(bool foreground)
{
    if (m_ref.mounted())
        m_ref.read(imNotificationPreferenceForegroundProvider.notifier())->set(foreground);
}

// Lets preference writes already handed to the SDK end before the old identity is removed. Without
// a synchronizer there is nothing to wait for.
QCoro::Task<void> ImConnectionController::waitForPreferenceWrites()
{
    const std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer
        = m_ref.read(imNotificationPreferenceSynchronizerProvider);
    if (!synchronizer)
        co_return;
    auto writes = synchronizer->lastSdkWrite();
    co_await std::move(writes);
}

QCoro::Task<void> ImConnectionController::cleanPushRegistration()
{
    const std::shared_ptr<TimPushCleanup> cleanup = m_ref.read(timPushCleanupProvider);
    auto cleaning = cleanup->clean();
    co_await std::move(cleaning);
}

// An empty result means that the failure was not a push client exception; cleanIdentitySteps then
// rethrows it instead of deferring the clean-up.
std::optional<qint64> ImConnectionController::pushCleanupFailureCode(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TimPushClientException &pushFailure) {
        return pushFailure.code();
    } catch (...) {
    }
    return std::nullopt;
}

QCoro::Task<void> ImConnectionController::runPreferenceSync(ImPreferenceSyncTrigger trigger, std::function<bool()> go)
{
    const std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer
        = m_ref.read(imNotificationPreferenceSynchronizerProvider);
    // syncLatest receives a plain reference, so this local pointer has to keep the client alive
    // until the sync has ended, even if m_client is replaced.
    const std::shared_ptr<ImChatClient> client = m_client;
    if (!synchronizer || !client)
        co_return;
    auto syncing = synchronizer->syncLatest(*client, trigger, std::move(go));
    co_await std::move(syncing);
}
