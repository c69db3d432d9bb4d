/*
 * Turns a chat link into a share reference by checking it, step by step, against the API origin. A
 * link that fails a check gives none, and so does an API origin that chatWebUri cannot read.
 */
#include "models/chat/chat_share_reference.h"

#include "config/app_config.h"
#include "utils/regex.h"

std::optional<ChatShareReference> ChatShareReference::fromLink(const ChatMessageLink &link)
{
    return fromLink(link, AppConfig::current().apiOrigin);
}

std::optional<ChatShareReference> ChatShareReference::fromLink(
    const ChatMessageLink &link, const QString &apiOrigin)
{
    const std::optional<QUrl> base = chatWebUri(apiOrigin);
    if (!base)
        return std::nullopt;
    QString basePath = base->path(QUrl::FullyEncoded);
    // Without its trailing slashes, a base path "/api/" gives the prefix "/api/s/", and a bare "/"
    // gives "/s/".
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    const QString prefix = basePath + QLatin1String("/s/");

    const QUrl &uri = link.uri;
    if (uri.scheme().toLower() != QLatin1String("https") || chatWebOrigin(uri) != chatWebOrigin(*base)
        || !uri.userInfo().isEmpty() || uri.hasQuery() || uri.hasFragment())
        return std::nullopt;
    // Both paths are compared in encoded form, so an escaped slash stays "%2F" and the token's
    // alphabet rejects it.
    const QString path = uri.path(QUrl::FullyEncoded);
    if (!path.startsWith(prefix))
        return std::nullopt;
    const QString token = path.mid(prefix.size());
    if (!isShareToken(token))
        return std::nullopt;
    return ChatShareReference { link, token };
}

bool ChatShareReference::isShareToken(const QString &token)
{
    static const QRegularExpression pattern = Regex::anchored(QStringLiteral("[A-Za-z0-9_-]{43}"));
    return Regex::fullMatch(pattern, token);
}
