/*
 * Owns the support document and the support store and connects them to the routes. createSchema
 * has to come first, because seed and registerRoutes both dereference the store it makes.
 */
#include "api/membership/membership_support_module.h"

#include "api/membership/membership_support_resource.h"
#include "api/membership/membership_support_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"

MembershipSupportModule::MembershipSupportModule() = default;
MembershipSupportModule::~MembershipSupportModule() = default;

void MembershipSupportModule::createSchema(ServerContext &context)
{
    m_world = sampleWorld::document(QString::fromLatin1(name()));
    // An empty object lets the routes' lookups fall back to their defaults.
    if (!m_world.is_object())
        m_world = Json::object();
    m_store = std::make_unique<MembershipSupportStore>(context.db);
    m_store->createSchema();
}

void MembershipSupportModule::seed(ServerContext &, const Json &world)
{
    m_store->seed(world, times::nowMs());
}

void MembershipSupportModule::registerRoutes(ServerContext &context)
{
    // Both are handed over by reference, so this module must outlive the router.
    MembershipSupportResource::registerRoutes(context, m_world, *m_store);
}
