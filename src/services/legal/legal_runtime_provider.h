#pragma once

#include "providers/provider.h"

#include <memory>

class LegalRuntime;

// The legal runtime of the application's run: the start-up loaders hand their own in (an override), so the consent
// given at the start-up gate is the one the screens read. Without an override a container gets a runtime of its
// own that is wired to nothing and loaded by no one; no two containers share legal state.
extern const Provider<std::shared_ptr<LegalRuntime>> legalRuntimeProvider;
