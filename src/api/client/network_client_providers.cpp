#include "api/client/network_client_providers.h"

#include "api/client/app_http_client.h"
#include "api/client/companion_request_guard.h"
#include "providers/ref.h"

const Provider<NetworkClientBinding> networkClientBindingProvider("networkClientBindingProvider", [](Ref &) {
    NetworkClientBinding binding;
    binding.companionRequestGuard = refusingCompanionRequestGuard();
    return binding;
});

const Provider<std::shared_ptr<NetworkClient>> networkClientProvider("networkClientProvider", [](Ref &ref) {
    NetworkClientSettings settings;
    settings.httpClient = ref.watch(appHttpClientProvider);
    // Read once: the cache and the callbacks look at the session when they run, not when the client is built.
    const NetworkClientBinding binding = ref.read(networkClientBindingProvider);
    settings.pageCache = binding.pageCache;
    settings.companionRequestGuard = binding.companionRequestGuard;
    settings.appTransactionLoader = binding.appTransactionLoader;
    settings.membershipAppTransaction = false;
    settings.commentPresentationV2 = true;
    return std::make_shared<NetworkClient>(std::move(settings));
});
