/*
 * Answers catalogue reads from CompanionStore, passing each product through CompanionJson::product
 * before it is sent. Every handler checks the service state before it touches the store, and a
 * product the store does not return is answered as not found.
 */
#include "api/companion/companion_catalog_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_store.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"

void CompanionCatalogResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store)
{
    // One handler serves both list paths, so they answer the same items in the store's order. It
    // holds context, states and store by reference, so they must outlive the routes.
    const auto catalogue = [&context, &states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        Json items = Json::array();
        for (const Json &product : store.products())
            items.push_back(CompanionJson::product(context, product));
        return ApiReply::ok(ApiReply::page(std::move(items), {}));
    };
    context.router.addBoth("GET", QStringLiteral("/companion/products"), catalogue);
    context.router.addBoth("GET", QStringLiteral("/companion/demand-options"), catalogue);
    context.router.addBoth("GET", QStringLiteral("/companion/products/:product_id"), [&context, &states, &store](ApiRequest &request) {
        states.require(request, CompanionNeed::On);
        const std::optional<Json> product = store.product(request.param(QStringLiteral("product_id")));
        if (!product)
            throw ApiError::notFound(QStringLiteral("服务不存在或已下架"));
        return ApiReply::ok(CompanionJson::product(context, *product));
    });
}
