#pragma once

#include "api/auth/auth_legal_source.h"
#include "providers/provider.h"

#include <memory>

class AuthRepository;

// The legal runtime's proof, consents and v2 endpoint; refuses every consent-bearing request until start-up binds
// the runtime.
extern const Provider<AuthLegalSource> authLegalSourceProvider;
// The consent-bearing flavour; a new repository whenever the network client changes.
extern const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider;
// The login page's flavour: flat bodies, no bearer token, no refresh.
extern const Provider<std::shared_ptr<AuthRepository>> currentPageLoginAuthRepositoryProvider;
