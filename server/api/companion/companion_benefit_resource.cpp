/*
 * Turns HTTP requests about points, coupons, mall items and appeals into calls on CompanionWallet
 * and CompanionBenefitStore. Each handler first calls states.require with the level of service it
 * needs, then reads its parameters, then calls the wallet or the store. Reads are wrapped in
 * ApiReply::ok, while writes go through CompanionJson::written together with the database. The
 * handlers keep references to the objects passed in, so these must live as long as the router.
 */
#include "api/companion/companion_benefit_resource.h"

#include "api/companion/companion_benefit_store.h"
#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_wallet.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

namespace {

// Gives the trimmed asset filter for the ledger. A missing or blank parameter becomes an empty
// string and is accepted as no choice of asset; "points" and "cash" pass, and other text,
// including "Points" with a capital, is refused.
QString ledgerAssetOf(const ApiRequest &request)
{
    const QString asset = request.query(QStringLiteral("asset")).value_or(QString()).trimmed();
    if (!asset.isEmpty() && asset != QLatin1String("points") && asset != QLatin1String("cash"))
        throw ApiError::badRequest(QStringLiteral("asset 参数无效"));
    return asset;
}

} // namespace

void CompanionBenefitResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionWallet &wallet, CompanionBenefitStore &benefits)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/benefits/account"), [&states, &wallet](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(wallet.account(request.userId(), times::nowMs()));
    });
    router.addBoth("GET", QStringLiteral("/companion/benefits/ledger"), [&states, &wallet](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(
            wallet.ledger(request.userId(), ledgerAssetOf(request), request.cursor(), request.limit()));
    });
    router.addBoth("GET", QStringLiteral("/companion/coupons"), [&states, &benefits](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(benefits.coupons(request.userId(), request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/coupons/:coupon_id/redemption-cancellations"),
        [&db, &states, &benefits](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            // The version the client last saw is read before the write begins; the store compares
            // it with the coupon's own version and refuses the cancellation when they differ.
            const qint64 version = request.requireInteger("expected_version");
            return CompanionJson::written(db, [&] {
                return benefits.cancelRedemption(request.userId(), request.param(QStringLiteral("coupon_id")), version, times::nowMs());
            });
        },
        CompanionJson::kWrite);
    router.addBoth("GET", QStringLiteral("/companion/mall/items"), [&states, &benefits](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        return ApiReply::ok(benefits.mallItems(request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/mall/items/:item_id/redemptions"),
        [&db, &states, &benefits](ApiRequest &request) {
            states.require(request, CompanionNeed::On);
            // This is the version of the mall item, not of a coupon. Each redemption and each
            // cancellation raises it, so a client has to reload the item before it redeems again.
            const qint64 version = request.requireInteger("expected_version");
            return CompanionJson::written(db, [&] {
                return benefits.redeem(request.userId(), request.param(QStringLiteral("item_id")), version, times::nowMs());
            });
        },
        CompanionJson::kWrite);
    router.addBoth("GET", QStringLiteral("/companion/benefits/appeals"), [&states, &benefits](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(benefits.appeals(request.userId(), request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/benefits/appeals"),
        [&db, &states, &benefits](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            // Only the presence of type and id is checked here. The store decides which types
            // exist, whether the record belongs to the user and whether the reason is filled in,
            // so a missing reason is passed on as an empty string.
            const QString type = request.requireText("resource_type", QStringLiteral("申诉类型无效"));
            const QString id = request.requireText("resource_id", QStringLiteral("记录不存在"));
            const QString reason = request.optionalText("reason").value_or(QString());
            return CompanionJson::written(db, [&] { return benefits.appeal(request.userId(), type, id, reason, times::nowMs()); });
        },
        CompanionJson::kWrite);
}
