/*
 * Builds the consent repository without a fixed API base, so its addresses follow the base of the
 * watched network client.
 */
#include "api/legal/legal_consent_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/legal/legal_consent_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<LegalConsentRepository>> legalConsentRepositoryProvider(
    "legalConsentRepositoryProvider", [](Ref &ref) {
        return std::make_shared<LegalConsentRepository>(ref.watch(networkClientProvider));
    });
