/*
 * Keeps one channel's messenger and incoming handler together so that the handler can follow a
 * change of messenger. The channel object is rebuilt from the current messenger for each use, so
 * nothing holds on to an outdated one.
 */
#include "platform/channels/membership_store_kit_channel.h"

#include "platform/channels/platform_channels.h"
#include "platform/channels/platform_messenger.h"

MembershipStoreKitChannel::MembershipStoreKitChannel(std::shared_ptr<PlatformMessenger> messenger)
    : m_messenger(std::move(messenger))
{
}

PlatformMethodChannel MembershipStoreKitChannel::channel() const
{
    return PlatformMethodChannel(QString::fromLatin1(PlatformChannels::kMembershipStoreKit), m_messenger);
}

void MembershipStoreKitChannel::bind(std::shared_ptr<PlatformMessenger> messenger)
{
    if (m_messenger == messenger)
        return;
    // Must run while m_messenger is still the old one, otherwise the old messenger would keep the
    // handler.
    if (m_incoming)
        channel().setMethodCallHandler({});
    m_messenger = std::move(messenger);
    if (m_incoming)
        channel().setMethodCallHandler(m_incoming);
}

QCoro::Task<Json> MembershipStoreKitChannel::invoke(QString method, Json arguments) const
{
    return channel().invokeMethod(std::move(method), std::move(arguments));
}

void MembershipStoreKitChannel::setIncomingHandler(PlatformMethodChannel::MethodCallHandler handler)
{
    // Stored even without a messenger, so a later bind can register it.
    m_incoming = std::move(handler);
    channel().setMethodCallHandler(m_incoming);
}
