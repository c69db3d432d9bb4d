#pragma once

#include "api/client/network_client.h"
#include "providers/provider.h"

#include <memory>

// The request policies of the app's network client, in the order their steps run. Start-up binds the set that
// reads the session, the companion status and the page cache; unbound, the comment rule applies, companion
// requests are refused and App Store requests fail for want of a statement.
extern const Provider<RequestPolicies> networkRequestPoliciesProvider;
// A new client whenever the app HTTP client is rebuilt.
extern const Provider<std::shared_ptr<NetworkClient>> networkClientProvider;
