/*
 * Builds the network client from the app's HTTP client and a list of request policies, both
 * obtained through providers. The policy list has its own provider, so it can be replaced without
 * touching how the client is built. A separate helper lets dependents find out later whether the
 * client they were built over is still the current one.
 */
#include "api/client/network_client_providers.h"

#include "api/client/app_http_client.h"
#include "api/client/app_transaction_request_policy.h"
#include "api/client/comment_presentation_request_policy.h"
#include "api/client/companion_request_policy.h"
#include "providers/provider_container.h"
#include "providers/ref.h"

const Provider<RequestPolicies> networkRequestPoliciesProvider("networkRequestPoliciesProvider", [](Ref &) {
    return RequestPolicies {
        std::make_shared<CommentPresentationRequestPolicy>(),
        std::make_shared<CompanionRequestPolicy>(refusingCompanionRequestGuard()),
        std::make_shared<AppTransactionRequestPolicy>(AppTransactionLoader(), false),
    };
});

const Provider<std::shared_ptr<NetworkClient>> networkClientProvider("networkClientProvider", [](Ref &ref) {
    NetworkClientSettings settings;
    settings.httpClient = ref.watch(appHttpClientProvider);
    // Read once: the policies look at the session when they run, not when the client is built.
    settings.policies = ref.read(networkRequestPoliciesProvider);
    return std::make_shared<NetworkClient>(std::move(settings));
});

std::function<bool(ProviderContainer &)> watchNetworkClientIdentity(Ref &ref)
{
    const std::weak_ptr<NetworkClient> watched = ref.watch(networkClientProvider);
    // Once the watched client is destroyed, lock() gives null, which no longer equals a newly
    // built client, so the check answers false.
    return [watched](ProviderContainer &container) { return container.read(networkClientProvider) == watched.lock(); };
}
