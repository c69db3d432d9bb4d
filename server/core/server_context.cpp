/*
 * Puts the origin before served paths, adding a missing slash: "media/a.png" becomes origin +
 * "/media/a.png".
 */
#include "core/server_context.h"

QString ServerContext::absoluteUrl(const QString &path) const
{
    if (path.isEmpty())
        return {};
    if (path.startsWith(QLatin1String("https://")) || path.startsWith(QLatin1String("http://")))
        return path;
    return origin + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}
