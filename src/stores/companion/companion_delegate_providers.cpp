/*
 * Loads the delegate grants through the session's repository and publishes them as one
 * auto-disposed provider without a key.
 */
#include "stores/companion/companion_delegate_providers.h"

#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "providers/ref.h"

namespace {

QCoro::Task<CompanionPage<CompanionDelegateGrant>> loadCompanionDelegates(Ref ref)
{
    // Watching comes before the first co_await, so the dependency is recorded while the provider
    // is still building.
    const std::shared_ptr<CompanionRepository> repository = ref.watch(companionRepositoryProvider);
    // No read options are passed, so no cursor goes out.
    auto loading = repository->page<CompanionDelegateGrant>(
        QStringLiteral("/delegate-grants"), [](const Json &json) { return CompanionDelegateGrant::fromJson(json); });
    co_return co_await std::move(loading);
}

} // namespace

constinit const AsyncProvider<CompanionPage<CompanionDelegateGrant>> companionDelegatesProvider
    = AsyncProvider<CompanionPage<CompanionDelegateGrant>>::autoDispose(
        "companionDelegatesProvider", [](Ref ref) { return loadCompanionDelegates(std::move(ref)); });
