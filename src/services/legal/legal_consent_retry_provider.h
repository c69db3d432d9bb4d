#pragma once

#include "providers/provider.h"

#include <memory>

class LegalConsentRetry;

// The consent upload retry of the signed-in account: none while no session with a user id is authenticated,
// rebuilt whenever the session's (user id, generation, authenticated) triple changes, disposed (its request
// cancelled) with the old triple. The root view keeps it alive; its value is only its side effects.
extern const Provider<std::shared_ptr<LegalConsentRetry>> legalConsentRetryProvider;
