#include "api/auth/auth_legal_source.h"

#include "models/legal/legal_state_error.h"

#include <QUrl>

AuthLegalSource AuthLegalSource::unaccepted()
{
    AuthLegalSource source;
    source.proof = []() -> Json { throw LegalStateError(QStringLiteral("Explicit consent required")); };
    source.consents = [](bool agreed) -> Json {
        if (!agreed)
            throw LegalStateError(QStringLiteral("Explicit login consent required"));
        throw LegalStateError(QStringLiteral("Explicit consent required"));
    };
    source.endpoint = &AuthLegalSource::v2Endpoint;
    return source;
}

QString AuthLegalSource::v2Endpoint(const QString &baseUrl, const QString &path)
{
    QUrl url(baseUrl);
    url.setPath(QStringLiteral("/api/v2") + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString();
}
