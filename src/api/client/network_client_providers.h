#pragma once

#include "api/client/network_client.h"
#include "providers/provider.h"

#include <functional>
#include <memory>

class ProviderContainer;
class Ref;

// The request policies of the app's network client, in the order their steps run. Start-up binds the set that
// reads the session, the companion status and the page cache; unbound, the comment rule applies, companion
// requests are refused and App Store requests fail for want of a statement.
extern const Provider<RequestPolicies> networkRequestPoliciesProvider;
// A new client whenever the app HTTP client is rebuilt.
extern const Provider<std::shared_ptr<NetworkClient>> networkClientProvider;

// Watches the network client in the build of `ref` and gives the check a store built over that client runs before
// it keeps what it loaded: whether the container still holds the same client (held weakly, so a replaced client is
// not kept alive by the check).
[[nodiscard]] std::function<bool(ProviderContainer &)> watchNetworkClientIdentity(Ref &ref);
