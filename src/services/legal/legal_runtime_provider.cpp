/*
 * Gives a container without an override its own default-constructed runtime.
 */
#include "services/legal/legal_runtime_provider.h"

#include "providers/ref.h"
#include "services/legal/legal_runtime.h"

const Provider<std::shared_ptr<LegalRuntime>> legalRuntimeProvider(
    "legalRuntimeProvider", [](Ref &) { return std::make_shared<LegalRuntime>(); });
