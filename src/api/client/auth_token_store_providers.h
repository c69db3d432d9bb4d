#pragma once

#include "providers/provider.h"

#include <memory>

class AuthTokenStore;

// The token store of the app HTTP client, bound to the session store: identity = the session generation, read =
// the current tokens (next step "entry_home" when the session has none), save = a persisted setSession, prepare
// and commit = the store's refresh steps, clear = the sign-out sequence with the server already confirmed and
// the in-memory session emptied at once (not awaited; a failed run logs "termination_cleanup_unconfirmed").
// appHttpClientBindingProvider installs the token interceptor over it.
extern const Provider<std::shared_ptr<AuthTokenStore>> authTokenStoreProvider;
