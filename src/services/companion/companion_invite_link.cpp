#include "services/companion/companion_invite_link.h"

#include "config/app_config.h"
#include "utils/text.h"

std::optional<QUrl> companionInviteLink(const QString &code)
{
    return companionInviteLink(code, AppConfig::current().webOrigin);
}

std::optional<QUrl> companionInviteLink(const QString &code, const QString &webOrigin)
{
    QUrl link(AppConfig::withoutTrailingSlash(webOrigin) + QStringLiteral("/invite.html"));
    const QString trimmed = Text::trim(code);
    if (!link.isValid() || link.scheme() != QStringLiteral("https") || link.host().isEmpty() || trimmed.isEmpty())
        return std::nullopt;
    // Encoded by hand: QUrlQuery would leave "+" as it is, which the page reads as a space.
    link.setQuery(QStringLiteral("code=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmed)), QUrl::StrictMode);
    link.setFragment(QString());
    return link;
}
