/*
 * Reads the chat client provider for its side effect and finishes without waiting; does nothing
 * once the ref is unmounted.
 */
#include "stores/mine/im_push_quiet_hours_sync.h"

#include "services/im/im_connection_providers.h"

ImPushQuietHoursSync::ImPushQuietHoursSync(Ref ref)
    : m_ref(std::move(ref))
{
}

QCoro::Task<void> ImPushQuietHoursSync::syncIfConnected()
{
    if (m_ref.mounted())
        (void)m_ref.read(imChatClientProvider);
    co_return;
}
