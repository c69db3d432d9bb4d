/*
 * Owns the interest catalogue and the media asset store, publishes the catalogue to anyone, and
 * hands both to the onboarding route. createSchema creates the two objects, so it must run before
 * seed and registerRoutes, which dereference them.
 */
#include "api/onboarding/onboarding_module.h"

#include "api/me/interest_catalog.h"
#include "api/onboarding/onboarding_resource.h"
#include "core/server_context.h"
#include "http/api_router.h"
#include "store/media_asset_store.h"

OnboardingModule::OnboardingModule() = default;
OnboardingModule::~OnboardingModule() = default;

void OnboardingModule::createSchema(ServerContext &context)
{
    m_interests = std::make_unique<InterestCatalog>(context.db);
    m_interests->createSchema();
    m_assets = std::make_unique<MediaAssetStore>(context.db);
}

void OnboardingModule::seed(ServerContext &, const Json &world)
{
    m_interests->seed(world);
}

void OnboardingModule::registerRoutes(ServerContext &context)
{
    // The route handlers hold references into this module, so it must outlive them.
    const InterestCatalog &interests = *m_interests;
    context.router.addBoth("GET", QStringLiteral("/interest-categories"), [&interests](ApiRequest &) {
        return ApiReply::ok(interests.categories());
    }, {RouteAccess::Anyone});
    OnboardingResource::registerRoutes(context, interests, *m_assets);
}
