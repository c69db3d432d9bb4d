#include "api/auth/auth_repository_providers.h"

#include "api/auth/auth_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"
#include "services/legal/legal_runtime.h"

namespace {

std::shared_ptr<AuthRepository> build(Ref &ref, bool currentPageLogin)
{
    auto client = ref.watch(networkClientProvider);
    return std::make_shared<AuthRepository>(std::move(client), ref.watch(authLegalSourceProvider), currentPageLogin);
}

} // namespace

const Provider<AuthLegalSource> authLegalSourceProvider("authLegalSourceProvider", [](Ref &) {
    // The legal runtime's consent to the release accepted at start-up (or the update accepted since).
    AuthLegalSource source;
    source.proof = [] { return LegalRuntime::proof(); };
    source.consents = [](bool agreed) {
        Json entries = Json::array();
        for (Json &entry : LegalRuntime::consents(agreed))
            entries.push_back(std::move(entry));
        return entries;
    };
    source.endpoint = &LegalRuntime::endpoint;
    return source;
});

const Provider<std::shared_ptr<AuthRepository>> authRepositoryProvider(
    "authRepositoryProvider", [](Ref &ref) { return build(ref, false); });

const Provider<std::shared_ptr<AuthRepository>> currentPageLoginAuthRepositoryProvider(
    "currentPageLoginAuthRepositoryProvider", [](Ref &ref) { return build(ref, true); });
