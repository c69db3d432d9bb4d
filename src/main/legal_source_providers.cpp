// The api layer's views of the legal runtime, bound here so that api/ does not reach up into services/.
#include "api/auth/auth_repository_providers.h"
#include "api/legal/legal_purpose_source.h"
#include "api/legal/legal_purpose_source_provider.h"
#include "providers/ref.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_runtime_provider.h"

const Provider<AuthLegalSource> authLegalSourceProvider("authLegalSourceProvider", [](Ref &ref) {
    // The legal runtime's consent to the release accepted at start-up (or the update accepted since).
    const std::shared_ptr<LegalRuntime> legal = ref.watch(legalRuntimeProvider);
    AuthLegalSource source;
    source.proof = [legal] { return legal->proof(); };
    source.consents = [legal](bool agreed) {
        Json entries = Json::array();
        for (Json &entry : legal->consents(agreed))
            entries.push_back(std::move(entry));
        return entries;
    };
    source.endpoint = &LegalRuntime::endpoint;
    return source;
});

const Provider<LegalPurposeSource> legalPurposeSourceProvider("legalPurposeSourceProvider", [](Ref &ref) {
    const std::shared_ptr<LegalRuntime> legal = ref.watch(legalRuntimeProvider);
    LegalPurposeSource source;
    source.purposeProof = [legal](const QString &purpose, bool confirmed, const std::optional<QString> &eventId) {
        return legal->purposeProof(purpose, confirmed, eventId);
    };
    source.endpoint = &LegalRuntime::endpoint;
    return source;
});
