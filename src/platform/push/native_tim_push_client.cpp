/*
 * Completes unregistering without doing anything, and closes the text stream on the first
 * dispose() only.
 */
#include "platform/push/native_tim_push_client.h"

QCoro::Task<void> NativeTimPushClient::unregister()
{
    co_return;
}

void NativeTimPushClient::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_texts.close();
}

std::shared_ptr<TimPushClient> createTimPushClient()
{
    return std::make_shared<NativeTimPushClient>();
}
