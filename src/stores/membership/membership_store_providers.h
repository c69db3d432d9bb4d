#pragma once

#include "providers/notifier_provider.h"
#include "stores/membership/current_user_membership_store.h"

// The membership store of the current session identity, kept alive. Rebuilt (and the old store disposed) when the
// identity, the status repository or the network client changes; a signed-out identity gives a store whose every
// read fails with "Membership session changed". `read(currentUserMembershipStoreProvider.notifier())` is the store.
extern const NotifierProvider<CurrentUserMembershipStore> currentUserMembershipStoreProvider;
