/*
 * Turns a request's JSON into named text fields for the handlers, whichever API version carried
 * it. read() picks the object holding the fields by the path and, under "/api/v2/", checks the
 * proof and, on demand, the consent list before it hands out a body. The accessors all look values
 * up through field() and differ in trimming and in whether a blank is refused.
 */
#include "api/auth/auth_request_body.h"

#include "api/auth/auth_rules.h"
#include "api/legal/legal_releases.h"
#include "http/api_error.h"
#include "http/api_request.h"

namespace {

// A JSON null counts as absent, and a whole number becomes its decimal text: 13800000001 reads
// like "13800000001".
std::optional<QString> field(const Json &fields, const char *key)
{
    const auto it = fields.find(key);
    if (it == fields.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return json::text(it->get<std::string>());
    if (const std::optional<qint64> number = json::exactInteger(*it))
        return QString::number(*number);
    throw ApiError::badRequest(QStringLiteral("参数 %1 必须是文本").arg(QLatin1String(key)));
}

} // namespace

AuthRequestBody AuthRequestBody::read(const ApiRequest &request, const LegalReleases &releases, Consents consents)
{
    AuthRequestBody body;
    const Json &root = request.json();
    // For other paths the consents argument has no effect: the root itself holds the fields and
    // m_proof stays empty.
    if (!request.path().startsWith(QLatin1String("/api/v2/"))) {
        body.m_fields = root;
        return body;
    }
    const auto auth = root.find("auth");
    // find() on a root that is no object gives end(), so such a body is refused here, before
    // root.value(), which would throw its own error.
    if (auth == root.end() || !auth->is_object())
        throw ApiError::badRequest(QStringLiteral("缺少必填参数 auth"));
    body.m_fields = *auth;
    const Json proof = root.value("legal_proof", Json());
    if (!releases.acceptsProof(proof))
        throw authRules::cannotContinue(QStringLiteral("协议确认信息已失效，请重新阅读并同意协议后再试"));
    if (consents == Consents::Required && !releases.acceptsLoginConsents(auth->value("consents", Json())))
        throw authRules::cannotContinue(QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》"));
    body.m_proof = proof;
    return body;
}

QString AuthRequestBody::text(const char *key) const
{
    const QString value = optionalText(key);
    if (value.isEmpty())
        throw ApiError::badRequest(QStringLiteral("缺少必填参数 %1").arg(QLatin1String(key)));
    return value;
}

QString AuthRequestBody::optionalText(const char *key) const
{
    return field(m_fields, key).value_or(QString()).trimmed();
}

QString AuthRequestBody::secret(const char *key) const
{
    return field(m_fields, key).value_or(QString());
}
