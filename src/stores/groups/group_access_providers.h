#pragma once

#include "providers/notifier_provider.h"
#include "stores/groups/group_access_store.h"

// The ended group conversations of the current session identity; a new identity builds a new, empty store on the
// current chat client. Kept alive.
extern const NotifierProvider<GroupAccessStore> groupAccessProvider;
