/*
 * Builds both flavours of the auth repository through one helper that differs only in a flag. The
 * client and the legal source are both watched, so a change of either one leads to a new
 * repository.
 */
#include "api/auth/auth_repository_providers.h"

#include "api/auth/auth_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"

namespace {

std::shared_ptr<AuthRepository> build(Ref &ref, bool currentPageLogin)
{
    auto client = ref.watch(networkClientProvider);
    return std::make_shared<AuthRepository>(std::move(client), ref.watch(authLegalSourceProvider), currentPageLogin);
}

} // namespace

const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    "authRepositoryProvider", [](Ref &ref) { return build(ref, false); });

const Provider<std::shared_ptr<AuthRepository>> currentPageLoginAuthRepositoryProvider(
    "currentPageLoginAuthRepositoryProvider", [](Ref &ref) { return build(ref, true); });
