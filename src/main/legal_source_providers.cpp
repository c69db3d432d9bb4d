// The api layer's views of the legal runtime, bound here so that api/ does not reach up into services/.
#include "api/auth/auth_repository_providers.h"
#include "api/mine/feedback_repository_providers.h"
#include "providers/ref.h"
#include "services/legal/legal_runtime.h"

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

const Provider<FeedbackLegalSource> feedbackLegalSourceProvider("feedbackLegalSourceProvider", [](Ref &) {
    FeedbackLegalSource source;
    source.purposeProof = [](const QString &purpose, bool confirmed, const QString &eventId) {
        return LegalRuntime::purposeProof(purpose, confirmed, eventId);
    };
    source.endpoint = &LegalRuntime::endpoint;
    return source;
});
