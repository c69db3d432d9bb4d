#include "platform/channels/local_platform_messenger.h"

namespace {

// Copies the handler before awaiting it, so replacing or removing it meanwhile (or destroying the messenger)
// cannot pull it away from under the running call.
QCoro::Task<PlatformMessenger::Reply> dispatch(PlatformMessenger::Handler handler, QByteArray message)
{
    if (!handler)
        co_return std::nullopt;
    co_return co_await handler(std::move(message));
}

} // namespace

void LocalPlatformMessenger::setHostHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_hostHandlers.insert(channel, std::move(handler));
    else
        m_hostHandlers.remove(channel);
}

QCoro::Task<PlatformMessenger::Reply> LocalPlatformMessenger::send(QString channel, QByteArray message)
{
    return dispatch(m_hostHandlers.value(channel), std::move(message));
}

void LocalPlatformMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_appHandlers.insert(channel, std::move(handler));
    else
        m_appHandlers.remove(channel);
}

QCoro::Task<PlatformMessenger::Reply> LocalPlatformMessenger::deliverToApp(QString channel, QByteArray message)
{
    return dispatch(m_appHandlers.value(channel), std::move(message));
}
