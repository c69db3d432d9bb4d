/*
 * Decides which chat links open content inside the app and which point to an official host.
 * detailPath compares a link's origin with the two configured addresses, while isOfficial uses the
 * host set instead. For a shared item, contentShare checks that message, link and share record
 * agree before the record is used. Both path methods end in chatLinkContentRoute, which limits the
 * id and picks the route.
 */
#include "models/chat/chat_link_policy.h"

#include "config/app_config.h"
#include "constants/routes/app_routes.h"
#include "models/im/im_message.h"
#include "utils/regex.h"
#include "utils/text.h"

namespace {

constexpr qint64 kChatLinkMaxSafeId = 9007199254740991; // 2^53 - 1: ids pass through JavaScript numbers
constexpr int kChatLinkHttpsPort = 443;

bool isHttpsWithoutUserInfo(const QUrl &uri)
{
    return uri.scheme().toLower() == QLatin1String("https") && uri.userInfo().isEmpty();
}

// The origin of an address of the configuration, counted only when it is https on port 443.
std::optional<QString> secureConfiguredOrigin(const QString &address)
{
    const std::optional<QUrl> uri = chatWebUri(address);
    // The argument of port() is returned when the address names no port, so an address without one
    // passes and one with ":8443" gives none.
    if (!uri || uri->scheme().toLower() != QLatin1String("https") || uri->port(kChatLinkHttpsPort) != kChatLinkHttpsPort)
        return std::nullopt;
    return chatWebOrigin(*uri);
}

std::optional<QString> chatLinkContentRoute(const QString &kind, const QString &id)
{
    // At most sixteen digits, so toLongLong cannot overflow. The comparison below then refuses
    // 9007199254740992, which also has sixteen.
    static const QRegularExpression idPattern = Regex::anchored(QStringLiteral("[1-9][0-9]{0,15}"));
    if (!Regex::fullMatch(idPattern, id))
        return std::nullopt;
    const qint64 value = id.toLongLong();
    if (value > kChatLinkMaxSafeId)
        return std::nullopt;
    if (kind == QLatin1String("posts") || kind == QLatin1String("post"))
        return AppRoutes::postDetailPath(value);
    if (kind == QLatin1String("communities") || kind == QLatin1String("community"))
        return AppRoutes::communityDetailPath(value);
    if (kind == QLatin1String("creators") || kind == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(value);
    return std::nullopt;
}

} // namespace

const QSet<QString> &ChatLinkPolicy::buildOfficialHosts()
{
    static const QSet<QString> hosts {
        QStringLiteral("marovane.com"),
        QStringLiteral("www.marovane.com"),
        QStringLiteral("api.marovane.com"),
        QStringLiteral("www.test.marovane.com"),
        QStringLiteral("api.test.marovane.com"),
    };
    return hosts;
}

ChatLinkPolicy::ChatLinkPolicy(QString apiOrigin, QString invitePageUrl, QSet<QString> officialHosts)
    : m_apiOrigin(std::move(apiOrigin))
    , m_invitePageUrl(std::move(invitePageUrl))
    , m_officialHosts(std::move(officialHosts))
{
}

ChatLinkPolicy ChatLinkPolicy::fromConfig(const AppConfig &config)
{
    return ChatLinkPolicy(config.apiOrigin, AppConfig::withoutTrailingSlash(config.webOrigin) + u"/invite.html");
}

bool ChatLinkPolicy::isOfficial(const QUrl &uri) const
{
    // The host is compared in its encoded, lower-case form, so the entries of the set must be
    // written that way.
    return isHttpsWithoutUserInfo(uri) && uri.port(kChatLinkHttpsPort) == kChatLinkHttpsPort
        && m_officialHosts.contains(uri.host(QUrl::FullyEncoded).toLower());
}

std::optional<QString> ChatLinkPolicy::detailPath(const QUrl &uri) const
{
    if (!isHttpsWithoutUserInfo(uri) || uri.hasQuery())
        return std::nullopt;
    const QString origin = chatWebOrigin(uri);
    const std::optional<QString> apiOrigin = secureConfiguredOrigin(m_apiOrigin);
    const std::optional<QString> inviteOrigin = secureConfiguredOrigin(m_invitePageUrl);
    // An empty optional differs from every string, so a configured address that does not qualify
    // matches no link.
    if (origin != apiOrigin && origin != inviteOrigin)
        return std::nullopt;
    const QString path = uri.path(QUrl::FullyEncoded);
    QString route;
    // The route comes from the fragment or the path, not from both: "/#/posts/12" and "/posts/12"
    // lead to the same place, while "/x#/posts/12" gives none.
    if (uri.hasFragment()) {
        if (!path.isEmpty() && path != QLatin1String("/"))
            return std::nullopt;
        route = uri.fragment(QUrl::FullyEncoded);
    } else {
        route = path;
    }
    // The id may have any length here; chatLinkContentRoute applies the upper bound.
    static const QRegularExpression routePattern =
        Regex::anchored(QStringLiteral("/(posts|communities|creators)/([1-9][0-9]*)"));
    const QRegularExpressionMatch match = routePattern.match(route);
    if (!match.hasMatch())
        return std::nullopt;
    return chatLinkContentRoute(match.captured(1), match.captured(2));
}

std::optional<ImContentShare> ChatLinkPolicy::contentShare(const ImMessage &message, const ChatMessageLink &link) const
{
    if (!message.share || !message.share->isValid())
        return std::nullopt;
    if (message.visibility != ImMessageVisibility::Normal || message.kind != ImMessageKind::Text
        || !message.mentions.isEmpty())
        return std::nullopt;
    // The link must be the whole message apart from blanks around it, since other words would be
    // lost if the share stood for the message.
    if (Text::trim(message.text) != link.text || !shareToken(link))
        return std::nullopt;
    // The record must name the link's own origin, so a share from one site is not attached to a
    // link to another.
    if (message.share->origin != chatWebOrigin(link.uri))
        return std::nullopt;
    return message.share;
}

std::optional<QString> ChatLinkPolicy::contentSharePath(const ImMessage &message, const ChatMessageLink &link) const
{
    const std::optional<ImContentShare> share = contentShare(message, link);
    if (!share)
        return std::nullopt;
    // The route is built from the share record, not from the link's path, and an unknown type or
    // an id out of range still gives none.
    return chatLinkContentRoute(share->type, share->id);
}

std::optional<QString> ChatLinkPolicy::shareToken(const ChatMessageLink &link) const
{
    const std::optional<ChatShareReference> reference = shareReference(link);
    if (!reference)
        return std::nullopt;
    return reference->token;
}

std::optional<ChatShareReference> ChatLinkPolicy::shareReference(const ChatMessageLink &link) const
{
    return ChatShareReference::fromLink(link, m_apiOrigin);
}
