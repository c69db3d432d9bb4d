/*
 * Lets a user read and replace their own watermark settings. The handlers only check the request
 * and translate it; the policy object loads and stores the settings, and both answers are the JSON
 * of the state it returns.
 */
#include "api/post/post_watermark_resource.h"

#include "api/post/watermark_policy.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

PostWatermarkResource::PostWatermarkResource(ServerContext &context, WatermarkPolicy &policy)
    : m_context(context)
    , m_policy(policy)
{
}

void PostWatermarkResource::registerRoutes()
{
    const QString path = v2(QStringLiteral("/me/post-watermark"));
    m_context.router.add("GET", path, [this](ApiRequest &request) { return read(request); });
    m_context.router.add("PUT", path, [this](ApiRequest &request) { return save(request); });
}

ApiReply PostWatermarkResource::read(ApiRequest &request)
{
    return ApiReply::ok(m_policy.read(request.userId()).toJson());
}

// Replaces the settings as a whole, so both enabled and scopes must be present. An empty scopes
// array is accepted and selects nothing.
ApiReply PostWatermarkResource::save(ApiRequest &request)
{
    // The client must name the version it edited, which is passed on to the policy's save; without
    // it the request ends here with a 428.
    const std::optional<qint64> version = request.ifMatchVersion();
    if (!version)
        throw ApiError(428, 42801, QStringLiteral("缺少版本信息，请刷新后重试"));
    const std::optional<bool> enabled = request.optionalBool("enabled");
    if (!enabled)
        throw ApiError::badRequest(QStringLiteral("缺少必填参数 enabled"));
    const Json &body = request.json();
    const auto scopes = body.find("scopes");
    if (scopes == body.end() || !scopes->is_array())
        throw ApiError::badRequest(QStringLiteral("参数 scopes 必须是数组"));
    QStringList chosen;
    for (const Json &scope : *scopes) {
        // An entry that is not a string becomes an empty name, so it meets the same check as an
        // unknown scope. One bad entry refuses the whole request before anything is saved.
        const QString name = scope.is_string() ? json::text(scope.get<std::string>()) : QString();
        if (!WatermarkPolicy::allScopes().contains(name))
            throw ApiError::badRequest(QStringLiteral("水印范围无效"));
        chosen.append(name);
    }
    return ApiReply::ok(m_policy.save(request.userId(), *enabled, chosen, *version).toJson());
}
