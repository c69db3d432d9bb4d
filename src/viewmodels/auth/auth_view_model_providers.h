#pragma once

#include "providers/async_provider.h"
#include "providers/provider.h"
#include "viewmodels/auth/auth_view_model.h"

#include <memory>

// How the view models end a session the server already revoked (after a password change): the sign-out sequence
// with server-already-confirmed and clear-immediately. Read at the moment of each call. Until the termination
// coordinator binds it, it clears the session store and waits for the stored snapshot to be gone.
extern const Provider<AuthViewModel::SessionTerminator> authSessionTerminatorProvider;
// Over the consent-bearing repository: registration, recovery, password change, the phone binding page's code.
extern const Provider<std::shared_ptr<AuthViewModel>> authViewModelProvider;
// Over the login page's repository: sign-in and its code, password setup and phone binding submits.
extern const Provider<std::shared_ptr<AuthViewModel>> currentPageLoginAuthViewModelProvider;
// Kept alive by the root view: once per container, while a restored session has no cached user, reads "/me" and
// binds the user; a sign-out or another sign-in meanwhile drops the answer. Never fails.
extern const AsyncProvider<bool> qnUserSessionBootstrapProvider;
