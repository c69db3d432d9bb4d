#include "api/companion_module.h"

#include "api/companion_account_resource.h"
#include "api/companion_booking_resource.h"
#include "api/companion_catalog_resource.h"
#include "api/companion_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"

CompanionModule::CompanionModule() = default;
CompanionModule::~CompanionModule() = default;

void CompanionModule::createSchema(ServerContext &context)
{
    m_world = sampleWorld::document(QString::fromLatin1(name()));
    if (!m_world.is_object())
        m_world = Json::object();
    m_store = std::make_unique<CompanionStore>(context.db);
    m_store->createSchema();
}

void CompanionModule::seed(ServerContext &context, const Json &world)
{
    m_store->seed(world, context.accounts, context.media, times::nowMs());
}

void CompanionModule::registerRoutes(ServerContext &context)
{
    CompanionAccountResource::registerRoutes(context, m_world, *m_store);
    CompanionCatalogResource::registerRoutes(context, *m_store);
    // Last: its refusals take every companion path the others leave.
    CompanionBookingResource::registerRoutes(context, *m_store);
}
