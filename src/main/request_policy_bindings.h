#pragma once

#include "providers/provider_override.h"

// The network client's request policies as the running application registers them, bound to the session, the
// companion status and the page cache; one override for the start-up container.
[[nodiscard]] ProviderOverride requestPolicyBindings();
