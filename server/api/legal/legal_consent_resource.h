#pragma once

class LegalConsentStore;
class LegalReleases;
struct ServerContext;

// The signed-in account's consents under "/api/v2": the base consent upload and the consent history
// ("/me/legal-consents") and the consents to remote updates of a scope ("/me/legal-update-consents").
class LegalConsentResource final {
public:
    static void registerRoutes(ServerContext &context, const LegalReleases &releases, LegalConsentStore &consents);
};
