/*
 * Decides from a path and the service status what the app may request, show or list as a
 * notification. Requests and routes are first reduced to the part after the companion base, and
 * whatever lies outside that base is allowed. With both the service and its history off nearly
 * everything is refused. Otherwise sales paths need service and sales, a further group needs the
 * service, and the rest works with history alone.
 */
#include "api/companion/companion_paths.h"

#include "api/companion/companion_status.h"
#include "utils/regex.h"

#include <QUrl>
#include <QStringList>
#include <QUrlQuery>

namespace {

// Encoded, so "%2F" inside a segment never reads as a separator.
QString urlPath(const QUrl &url)
{
    return url.isValid() ? url.path(QUrl::FullyEncoded) : QString();
}

bool isSalesRequest(const QString &r, bool isGet)
{
    // The id is one segment without "/": "/bookings/7/revise" matches, "/bookings/7/x/revise" does
    // not.
    static const QRegularExpression kRevise = Regex::anchored(QStringLiteral("/bookings/[^/]+/(revise|requote)"));
    // Only "/bookings" depends on the method: a GET is no sales request, so it still works with
    // history alone.
    return r == QLatin1String("/quotes") || r == QLatin1String("/demand-quotes")
        || r == QLatin1String("/direct-demand-quotes") || (r == QLatin1String("/bookings") && !isGet)
        || kRevise.match(r).hasMatch();
}

bool needsServiceOn(const QString &r)
{
    static const QRegularExpression kClaim = Regex::anchored(QStringLiteral("/bookings/[^/]+/(claim|accept)"));
    return r == QLatin1String("/products") || r.startsWith(QLatin1String("/products/"))
        || r == QLatin1String("/demand-options") || r == QLatin1String("/direct-demand-options")
        || r == QLatin1String("/open-requests") || r.startsWith(QLatin1String("/open-requests/"))
        || r == QLatin1String("/provider/applications") || r == QLatin1String("/provider/availability")
        || r.startsWith(QLatin1String("/provider/calendar")) || kClaim.match(r).hasMatch()
        || r.startsWith(QLatin1String("/mall/")) || r == QLatin1String("/invitation-campaigns")
        || r == QLatin1String("/invitation-codes") || r == QLatin1String("/invitations/bind");
}

} // namespace

std::optional<QString> companionRelativePath(const QString &pathOrUrl)
{
    const QString path = urlPath(QUrl(pathOrUrl));
    for (const auto prefix :
        {QLatin1String("/api/v1/companion"), QLatin1String("/api/v2/companion"), QLatin1String("/companion")}) {
        if (path == prefix)
            return QStringLiteral("/");
        // The remainder must begin with "/", which keeps longer names that share the prefix out.
        // "/api/v1/companion/quotes?x=1" gives "/quotes", and "/companion/" gives "/".
        if (path.startsWith(prefix) && path.mid(prefix.size()).startsWith(QLatin1Char('/')))
            return path.mid(prefix.size());
    }
    return std::nullopt;
}

bool isCompanionPath(const QString &pathOrUrl)
{
    return companionRelativePath(pathOrUrl).has_value();
}

bool allowsCompanionRequest(const CompanionStatus &status, const QString &pathOrUrl, const QString &method)
{
    const auto relative = companionRelativePath(pathOrUrl);
    if (!relative)
        return true;
    const QString &r = *relative;
    const bool isGet = method.toUpper() == QLatin1String("GET");
    // Must come before the test of the flags: with both off, the status could otherwise not be
    // read again to learn that they changed.
    if (r == QLatin1String("/status") && isGet)
        return true;
    if (!status.enabled && !status.historyEnabled)
        return false;
    if (isSalesRequest(r, isGet))
        return status.enabled && status.salesEnabled;
    if (needsServiceOn(r))
        return status.enabled;
    return true;
}

bool allowsCompanionRoute(const CompanionStatus &status, const QString &location)
{
    const auto relative = companionRelativePath(location);
    if (!relative)
        return true;
    const QString &r = *relative;
    if (!status.enabled && !status.historyEnabled)
        return false;
    // The suffix is matched at any depth below the base, whatever precedes it.
    if (r == QLatin1String("/demands/new") || r.endsWith(QLatin1String("/reserve")))
        return status.enabled && status.salesEnabled;
    if (r == QLatin1String("/") || r == QLatin1String("/provider") || r.startsWith(QLatin1String("/requests/"))
        || r.startsWith(QLatin1String("/provider/calendar")))
        return status.enabled;
    if (r == QLatin1String("/benefits")) {
        // The tab is read from the full location, because the relative path no longer carries the
        // query.
        const QUrlQuery query{QUrl(location)};
        // Without a tab the page counts as "mall" and so needs the service. Tabs other than "mall"
        // and "invite" stay open with history alone.
        const QString tab = query.hasQueryItem(QStringLiteral("tab"))
            ? query.queryItemValue(QStringLiteral("tab"), QUrl::FullyDecoded)
            : QStringLiteral("mall");
        if (tab == QLatin1String("mall") || tab == QLatin1String("invite"))
            return status.enabled;
    }
    return true;
}

// Either field is enough, so a notification with no target type is still recognised by its event
// type.
bool isCompanionNotification(const std::optional<QString> &targetType, const std::optional<QString> &eventType)
{
    if (targetType && targetType->startsWith(QLatin1String("companion_")))
        return true;
    return eventType && eventType->startsWith(QLatin1String("companion."));
}

bool isHiddenCompanionNotification(
    const std::optional<QString> &targetType, const std::optional<QString> &eventType, const CompanionStatus *status)
{
    if (!status || !isCompanionNotification(targetType, eventType))
        return false;
    if (!status->enabled && !status->historyEnabled)
        return true;
    if (status->enabled)
        return false;
    // Reached only with the service off and history on. These exact target types stay visible; a
    // companion notification known only by its event type is hidden.
    static const QStringList kHistoryTypes = {QStringLiteral("companion_booking"), QStringLiteral("companion_order"),
        QStringLiteral("companion_replacement"), QStringLiteral("companion_delegate")};
    return !(targetType && kHistoryTypes.contains(*targetType));
}
