#pragma once

#include "stores/auth/session_isolated_notifier_base.h"

// Base of the per-account holders that end with their last watcher (post visibility, contact
// discovery). Reloads and refreshes only for a signed-in user.
template<class T> class AutoDisposeSessionIsolatedAsyncNotifier : public SessionIsolatedNotifierBase<T> {
protected:
    AutoDisposeSessionIsolatedAsyncNotifier()
        : SessionIsolatedNotifierBase<T>(SessionLoadPolicy::AutoDispose)
    {
    }
};
