#pragma once

#include "stores/auth/session_isolated_notifier_base.h"

// Base of the kept-alive per-account holders (creator settings and homepage). Also loads for the
// start-up identity without a restored session; the sign-out sequence invalidates these holders.
template<class T> class SessionIsolatedAsyncNotifier : public SessionIsolatedNotifierBase<T> {
protected:
    SessionIsolatedAsyncNotifier()
        : SessionIsolatedNotifierBase<T>(SessionLoadPolicy::KeptAlive)
    {
    }
};
