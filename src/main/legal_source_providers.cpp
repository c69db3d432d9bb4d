// The api layer's views of the legal runtime, bound here so that api/ does not reach up into services/.
#include "api/auth/auth_repository_providers.h"
#include "api/im/friend_contact_legal_source.h"
#include "api/im/friend_repository_providers.h"
#include "api/mine/feedback_repository_providers.h"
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

const Provider<FeedbackLegalSource> feedbackLegalSourceProvider("feedbackLegalSourceProvider", [](Ref &ref) {
    const std::shared_ptr<LegalRuntime> legal = ref.watch(legalRuntimeProvider);
    FeedbackLegalSource source;
    source.purposeProof = [legal](const QString &purpose, bool confirmed, const QString &eventId) {
        return legal->purposeProof(purpose, confirmed, eventId);
    };
    source.endpoint = &LegalRuntime::endpoint;
    return source;
});

const Provider<FriendContactLegalSource> friendContactLegalSourceProvider(
    "friendContactLegalSourceProvider", [](Ref &ref) {
        const std::shared_ptr<LegalRuntime> legal = ref.watch(legalRuntimeProvider);
        FriendContactLegalSource source;
        source.proof = [legal](bool confirmed) { return legal->purposeProof(QStringLiteral("contact_match"), confirmed); };
        source.endpoint = &LegalRuntime::endpoint;
        return source;
    });
