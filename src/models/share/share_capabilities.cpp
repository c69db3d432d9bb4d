/*
 * Derives the share switches from a single test of the API origin, so copying, chats and posters
 * turn on or off together and the rest keep their false defaults.
 */
#include "models/share/share_capabilities.h"

#include "config/app_config.h"

#include "utils/text.h"

#include <QUrl>

ShareCapabilities ShareCapabilities::forApiOrigin(const QString &apiOrigin)
{
    // Strict mode makes a malformed origin invalid instead of letting QUrl repair it.
    const QUrl url(Text::trim(apiOrigin), QUrl::StrictMode);
    const bool usable = url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
    ShareCapabilities capabilities;
    capabilities.copyLink = usable;
    capabilities.chat = usable;
    capabilities.poster = usable;
    return capabilities;
}

ShareCapabilities ShareCapabilities::current()
{
    return forApiOrigin(AppConfig::current().apiOrigin);
}
