/*
 * Turns a banner's target type and ids into a navigation target. The result starts as Nothing, and
 * a branch changes it only when it recognises the type.
 */
#include "viewmodels/home/home_operation_target.h"

#include "api/home/home_content.h"
#include "constants/routes/app_routes.h"

HomeOperationTarget HomeOperationTarget::of(const HomeBanner &banner)
{
    HomeOperationTarget target;
    // A missing type becomes an empty string, which matches no branch and so opens nothing.
    const QString type = banner.targetType.value_or(QString());
    if (type == QStringLiteral("creator")) {
        // Without an id the target stays Nothing, unlike an activity, which has a general page to
        // fall back on.
        if (banner.creatorId) {
            target.kind = Kind::Push;
            target.location = AppRoutes::creatorDetailPath(*banner.creatorId);
        }
    } else if (type == QStringLiteral("activity")) {
        target.kind = Kind::Push;
        target.location = banner.activityId ? AppRoutes::activityDetailPath(*banner.activityId)
                                            : QStringLiteral("/home/activity");
    } else if (type == QStringLiteral("url")) {
        target.kind = Kind::ExternalUrl;
        target.url = banner.targetUrl;
    }
    return target;
}
