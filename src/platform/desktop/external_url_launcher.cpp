/*
 * Lets a text through as a URL only when it parses strictly and is absolute, with a host and a web
 * scheme.
 */
#include "platform/desktop/external_url_launcher.h"

std::optional<QUrl> ExternalUrlLauncher::webUrl(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    // A text such as "docs/page" has no scheme, so it counts as relative and is refused, not
    // completed.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return std::nullopt;
    return url;
}
