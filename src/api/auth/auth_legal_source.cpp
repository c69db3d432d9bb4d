#include "api/auth/auth_legal_source.h"

#include "api/legal/legal_endpoint.h"
#include "models/legal/legal_state_error.h"

AuthLegalSource AuthLegalSource::unaccepted()
{
    AuthLegalSource source;
    source.proof = []() -> Json { throw LegalStateError(QStringLiteral("Explicit consent required")); };
    source.consents = [](bool agreed) -> Json {
        if (!agreed)
            throw LegalStateError(QStringLiteral("Explicit login consent required"));
        throw LegalStateError(QStringLiteral("Explicit consent required"));
    };
    source.endpoint = &LegalEndpoint::v2;
    return source;
}
