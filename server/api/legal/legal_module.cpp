/*
 * Owns the release catalogue and the consent store behind the legal routes. createSchema builds
 * both, so it must run before registerRoutes dereferences them. The route handlers keep references
 * to them, so the module has to outlive the router.
 */
#include "api/legal/legal_module.h"

#include "api/legal/legal_consent_resource.h"
#include "api/legal/legal_consent_store.h"
#include "api/legal/legal_releases.h"
#include "api/legal/legal_update_resource.h"
#include "core/sample_world.h"
#include "core/server_context.h"

// Both are defined here because unique_ptr needs the complete classes, which the header only
// forward-declares.
LegalModule::LegalModule() = default;
LegalModule::~LegalModule() = default;

void LegalModule::createSchema(ServerContext &context)
{
    m_releases = std::make_unique<LegalReleases>(sampleWorld::document(QString::fromLatin1(name())));
    m_consents = std::make_unique<LegalConsentStore>(context.db);
    m_consents->createSchema();
}

void LegalModule::seed(ServerContext &, const Json &)
{
    // The releases are read from the document as they are; consents come only from the accounts themselves.
}

void LegalModule::registerRoutes(ServerContext &context)
{
    LegalUpdateResource::registerRoutes(context, *m_releases);
    LegalConsentResource::registerRoutes(context, *m_releases, *m_consents);
}
