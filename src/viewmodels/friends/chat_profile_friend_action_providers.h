#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/friends/chat_profile_friend_action_controller.h"

// The add-friend state of one user, loaded again when the session identity, the profile repository or the friend
// repository changes, and whenever it is invalidated (after a removal or block, by the blocked-users page).
// Disposed when no view watches it.
extern const NotifierProviderFamily<ChatProfileFriendActionController, qint64> chatProfileFriendActionProvider;
