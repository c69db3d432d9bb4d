#pragma once

#include "platform/channels/platform_method_channel.h"

#include <memory>

class PlatformMessenger;

// A channel to the native App Store side ("com.pelvorix.cobo/membership_storekit", standard method codec), with
// at most one handler of the native side's calls; the session's is membershipStoreKitChannelProvider's. Without a
// messenger every call fails with the missingHandler PlatformChannelError; over this desktop's messenger it fails
// the same way, as the desktop installs no host handler for the channel. Native refusals are the platform kind,
// with the native code, message and details.
class MembershipStoreKitChannel final {
public:
    explicit MembershipStoreKitChannel(std::shared_ptr<PlatformMessenger> messenger = {});

    // Moves the channel, and its incoming handler, to another messenger.
    void bind(std::shared_ptr<PlatformMessenger> messenger);

    [[nodiscard]] QCoro::Task<Json> invoke(QString method, Json arguments = nullptr) const;
    // The handler of the native side's calls, replacing any earlier one; an empty handler removes it.
    void setIncomingHandler(PlatformMethodChannel::MethodCallHandler handler);

private:
    [[nodiscard]] PlatformMethodChannel channel() const;

    std::shared_ptr<PlatformMessenger> m_messenger;
    PlatformMethodChannel::MethodCallHandler m_incoming;
};
