/*
 * Serves the legal updates and the legal HTML texts without sign-in. The update list comes from
 * the releases object, which the handler holds by reference, so that object must outlive the
 * router. The two document routes need no such state and read the embedded resources on each
 * request.
 */
#include "api/legal/legal_update_resource.h"

#include "api/legal/legal_releases.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

#include <QFile>

void LegalUpdateResource::registerRoutes(ServerContext &context, const LegalReleases &releases)
{
    context.router.add("GET", v2(QStringLiteral("/legal-updates")), [&releases](ApiRequest &request) {
        const QString clientReleaseId = request.query(QStringLiteral("client_release_id")).value_or(QString()).trimmed();
        const QString platform = request.query(QStringLiteral("platform")).value_or(QString()).trimmed();
        // A missing parameter and one of blanks both end up empty here, so they get the same
        // answer.
        if (clientReleaseId.isEmpty() || platform.isEmpty())
            throw ApiError::badRequest(QStringLiteral("缺少客户端版本或平台"));
        Json data = Json::object();
        data["updates"] = releases.updatesFor(clientReleaseId, platform);
        return ApiReply::ok(data);
    }, {RouteAccess::Anyone});

    context.router.add("GET", QStringLiteral("/legal/releases/:file"), [](ApiRequest &request) {
        const QString file = request.param(QStringLiteral("file"));
        // The suffix has to be checked before chopped(5) cuts it off blindly: "abc.html" leaves
        // the revision "abc".
        if (!file.endsWith(QLatin1String(".html")))
            throw ApiError::notFound(QStringLiteral("文件不存在"));
        const std::optional<QByteArray> bytes = LegalReleases::documentBytes(file.chopped(5));
        if (!bytes)
            throw ApiError::notFound(QStringLiteral("文件不存在"));
        return ApiReply::raw(*bytes, QByteArrayLiteral("text/html; charset=utf-8"));
    }, {RouteAccess::Anyone});

    context.router.add("GET", QStringLiteral("/legal/termination.html"), [](ApiRequest &) {
        QFile file(QStringLiteral(":/world/data/legal/termination.html"));
        if (!file.open(QIODevice::ReadOnly))
            throw ApiError::notFound(QStringLiteral("文件不存在"));
        return ApiReply::raw(file.readAll(), QByteArrayLiteral("text/html; charset=utf-8"));
    }, {RouteAccess::Anyone});
}
