/*
 * Turns an API base into a legal endpoint, keeping the origin and replacing everything after it.
 */
#include "api/legal/legal_endpoint.h"

#include "utils/client_error.h"

#include <QUrl>

namespace LegalEndpoint {

QString v2(const QString &baseUrl, const QString &path)
{
    QUrl url(baseUrl, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw ClientError::invalidArgument(QStringLiteral("baseUrl"), QStringLiteral("接口地址无效"));
    // Replaces the base's path instead of extending it, so "/api/v1" does not remain in front; the
    // given path must start with a slash.
    url.setPath(QStringLiteral("/api/v2") + path);
    // A null string removes the query together with its "?".
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded);
}

} // namespace LegalEndpoint
