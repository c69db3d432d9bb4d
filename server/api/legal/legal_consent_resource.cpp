/*
 * Registers the routes through which a signed-in user uploads consents and reads back their
 * history. Both uploads check the proof against the current releases before the store writes
 * anything, and answer alike whether the event is new or repeated. The history is read in pages,
 * from newest to oldest.
 */
#include "api/legal/legal_consent_resource.h"

#include "api/legal/legal_consent_store.h"
#include "api/legal/legal_releases.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

#include <QRegularExpression>

namespace {

constexpr int kHistoryPageSize = 20;

ApiError unknownProof()
{
    return ApiError::unprocessable(42211, QStringLiteral("协议确认信息与当前协议版本不一致，请重新确认"));
}

Json accepted()
{
    Json data = Json::object();
    data["accepted"] = true;
    return data;
}

} // namespace

// The handlers hold references to releases and consents, so both must outlive the routes.
void LegalConsentResource::registerRoutes(ServerContext &context, const LegalReleases &releases, LegalConsentStore &consents)
{
    context.router.add("POST", v2(QStringLiteral("/me/legal-consents")), [&releases, &consents](ApiRequest &request) {
        const Json &proof = request.json();
        if (!releases.acceptsProof(proof))
            throw unknownProof();
        // The result is ignored on purpose of the reply: a repeated event gets the same accepted
        // answer as a first one.
        consents.record(request.userId(), QStringLiteral("bootstrap"), proof);
        return ApiReply::ok(accepted());
    });

    context.router.add("GET", v2(QStringLiteral("/me/legal-consents")), [&consents](ApiRequest &request) {
        // At most 18 digits, so the largest cursor, 999999999999999999, fits a qint64 and the
        // conversion cannot overflow. An absent cursor converts to 0, which page() takes as the
        // start.
        static const QRegularExpression cursor(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,17}")));
        const QString before = request.query(QStringLiteral("before")).value_or(QString()).trimmed();
        if (!before.isEmpty() && !cursor.match(before).hasMatch())
            throw ApiError::badRequest(QStringLiteral("before 参数无效"));
        return ApiReply::ok(consents.page(request.userId(), before.toLongLong(), kHistoryPageSize));
    });

    context.router.add("POST", v2(QStringLiteral("/me/legal-update-consents")), [&releases, &consents](ApiRequest &request) {
        const QString scope = request.requireText("scope");
        if (scope != QLatin1String("bootstrap") && scope != QLatin1String("contact_match")
            && scope != QLatin1String("diagnostic_feedback"))
            throw ApiError::badRequest(QStringLiteral("scope 参数无效"));
        // A missing legal_proof becomes a null value and goes through the same check as a supplied
        // one.
        const Json proof = request.json().value("legal_proof", Json());
        if (!releases.acceptsProof(proof, scope))
            throw unknownProof();
        // The scope is stored as the purpose, so "bootstrap" here shares its event ids with the
        // base consent route.
        consents.record(request.userId(), scope, proof);
        return ApiReply::ok(accepted());
    });
}
