#pragma once

#include "providers/provider.h"

#include <memory>

class MembershipStoreKitChannel;

// The channel to the native App Store side over the app's messenger: the consent binding's, which lives for the
// process (the channel only borrows it); without the binding the channel has no messenger. Either way no host
// handler answers it on this desktop.
extern const Provider<std::shared_ptr<MembershipStoreKitChannel>> membershipStoreKitChannelProvider;
