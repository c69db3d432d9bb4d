#include "api/client/network_client_providers.h"

#include "api/client/app_http_client.h"
#include "api/client/app_transaction_loader.h"
#include "api/client/companion_request_guard.h"
#include "api/companion/companion_status_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "services/offline/primary_page_cache_providers.h"
#include "stores/auth/session_providers.h"

namespace {

// Takes the session identity when a check begins; the predicate holds while that identity is current, the
// session is authenticated and no sign-out runs. Once the container is gone there is no session to continue.
SessionContinuity sessionContinuity(const Ref &self)
{
    return [self]() -> std::function<bool()> {
        if (!self.mounted())
            return {};
        const SessionIdentity started = self.read(sessionIdentityProvider);
        return [self, started]() {
            return self.mounted() && self.read(sessionIdentityProvider) == started
                && self.read(sessionStoreProvider).isAuthenticated() && !self.read(sessionTerminationBarrierProvider);
        };
    };
}

// The current companion status through the container, so that awaiting it adds no dependency to the binding.
QCoro::Task<CompanionStatus> currentCompanionStatus(Ref self)
{
    auto status = self.container().future(companionStatusProvider);
    CompanionStatus value = co_await std::move(status);
    co_return value;
}

} // namespace

const Provider<NetworkClientBinding> networkClientBindingProvider("networkClientBindingProvider", [](Ref &ref) {
    const Ref self = ref;
    NetworkClientBinding binding;
    binding.pageCache = ref.read(primaryPageCacheProvider.notifier());
    binding.companionRequestGuard
        = makeCompanionRequestGuard([self]() { return currentCompanionStatus(self); }, sessionContinuity(self));
    binding.appTransactionLoader = makeAppTransactionLoader(sessionContinuity(self));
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
