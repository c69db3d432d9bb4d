/*
 * Builds a legal source whose proof and consents throw instead of returning, which stops a
 * consent-bearing request while its body is still being assembled.
 */
#include "api/auth/auth_legal_source.h"

#include "api/legal/legal_endpoint.h"
#include "utils/client_error.h"

AuthLegalSource AuthLegalSource::unaccepted()
{
    AuthLegalSource source;
    source.proof = []() -> Json { throw ClientError::legalState(QStringLiteral("Explicit consent required")); };
    source.consents = [](bool agreed) -> Json {
        // Both paths throw; the flag only selects the message.
        if (!agreed)
            throw ClientError::legalState(QStringLiteral("Explicit login consent required"));
        throw ClientError::legalState(QStringLiteral("Explicit consent required"));
    };
    source.endpoint = &LegalEndpoint::v2;
    return source;
}
