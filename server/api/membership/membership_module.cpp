/*
 * Ties the membership store, its sample document and the membership routes together under one
 * module. createSchema has to run first, because it loads the document and creates the store that
 * seed and registerRoutes dereference. The routes then keep references to both, so the module must
 * outlive the router's use of them.
 */
#include "api/membership/membership_module.h"

#include "api/membership/membership_appearance_resource.h"
#include "api/membership/membership_display_catalog_resource.h"
#include "api/membership/membership_module_resource.h"
#include "api/membership/membership_status_resource.h"
#include "api/membership/membership_store.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "core/times.h"

MembershipModule::MembershipModule() = default;
// Defined here, where MembershipStore is complete; unique_ptr cannot delete the type the header
// only declares.
MembershipModule::~MembershipModule() = default;

void MembershipModule::createSchema(ServerContext &context)
{
    m_world = sampleWorld::document(QString::fromLatin1(name()));
    // The routes call value() on the document, which throws on anything but an object; an empty
    // one makes them use their defaults.
    if (!m_world.is_object())
        m_world = Json::object();
    // Running this again after registerRoutes would destroy the store that the handlers still
    // refer to.
    m_members = std::make_unique<MembershipStore>(context.db);
    m_members->createSchema();
    MembershipDisplayCatalogResource::createSchema(context.db);
}

void MembershipModule::seed(ServerContext &context, const Json &world)
{
    m_members->seed(world, times::nowMs());
    MembershipDisplayCatalogResource::seed(context.db);
}

void MembershipModule::registerRoutes(ServerContext &context)
{
    MembershipStatusResource::registerRoutes(context, *m_members);
    MembershipModuleResource::registerRoutes(context, m_world, *m_members);
    MembershipAppearanceResource::registerRoutes(context, m_world, *m_members);
    MembershipDisplayCatalogResource::registerRoutes(context);
}
