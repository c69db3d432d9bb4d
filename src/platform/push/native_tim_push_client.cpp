#include "platform/push/native_tim_push_client.h"

QCoro::Task<void> NativeTimPushClient::unregister()
{
    co_return;
}

void NativeTimPushClient::dispose()
{
    m_disposed = true;
}

std::shared_ptr<TimPushClient> createTimPushClient()
{
    return std::make_shared<NativeTimPushClient>();
}
