/*
 * Moves an API base address to version 2 and appends a path, changing only the path part of the
 * URL.
 */
#include "api/feed/content_policy_endpoint.h"

#include "api/client/network_client.h"

#include <QRegularExpression>
#include <QUrl>

QString contentPolicyEndpoint(const NetworkClient &client, const QString &path)
{
    return contentPolicyEndpointForBase(client.apiBaseUrl(), path);
}

QString contentPolicyEndpointForBase(const QString &apiBaseUrl, const QString &path)
{
    // Anchored at the end: "/api/v1/" with the path "/posts/3" gives "/api/v2/posts/3", but
    // "/api/v1/x" keeps its version.
    static const QRegularExpression version(QStringLiteral("/api/v[0-9]+/?\\z"));
    static const QRegularExpression trailing(QStringLiteral("/+\\z"));
    QUrl url(apiBaseUrl);
    QString basePath = url.path();
    basePath.replace(version, QStringLiteral("/api/v2"));
    basePath.remove(trailing);
    // The path may carry percent-encoded segments (an id holding "/"): keep them as they are.
    url.setPath(basePath + path, QUrl::TolerantMode);
    return url.toString();
}
