#include "main/request_policy_bindings.h"

#include "api/client/app_transaction_request_policy.h"
#include "api/client/comment_presentation_request_policy.h"
#include "api/client/companion_request_policy.h"
#include "api/client/network_client_providers.h"
#include "api/client/offline_write_request_policy.h"
#include "api/client/page_cache_request_policy.h"
#include "api/companion/companion_status_providers.h"
#include "api/payment/apple_environment_proof.h"
#include "api/payment/apple_environment_proof_loader.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "services/offline/primary_page_cache_providers.h"

namespace {

// Takes the session identity when a check begins; the predicate holds while that identity is current, the
// session is authenticated and no sign-out runs. Once the container is gone there is no session to continue.
SessionContinuity requestSessionContinuity(const Ref &self)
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

// The current companion status through the container, so that awaiting it adds no dependency to the policies.
QCoro::Task<CompanionStatus> currentCompanionStatusForGuard(Ref self)
{
    auto status = self.container().future(companionStatusProvider);
    CompanionStatus value = co_await std::move(status);
    co_return value;
}

RequestPolicies boundRequestPolicies(Ref &ref)
{
    const Ref self = ref;
    const std::shared_ptr<PageCacheReader> pageCache = ref.read(primaryPageCacheProvider.notifier());
    const std::shared_ptr<AppleEnvironmentProofLoader> proof = ref.read(appleEnvironmentProofLoaderProvider);
    // In this order: the query rule shapes the cache key; a cached page is served before the guard or the
    // statement would run; the lost-write rule sees only the send's failures.
    return RequestPolicies {
        std::make_shared<CommentPresentationRequestPolicy>(),
        std::make_shared<PageCacheRequestPolicy>(pageCache),
        std::make_shared<CompanionRequestPolicy>(makeCompanionRequestGuard(
            [self]() { return currentCompanionStatusForGuard(self); }, requestSessionContinuity(self))),
        std::make_shared<AppTransactionRequestPolicy>(
            makeAppTransactionLoader(requestSessionContinuity(self), [proof] { return proof->load(); }), false),
        std::make_shared<OfflineWriteRequestPolicy>(pageCache),
    };
}

} // namespace

ProviderOverride requestPolicyBindings()
{
    return networkRequestPoliciesProvider.overrideWith(boundRequestPolicies);
}
