#pragma once

class LegalReleases;
struct ServerContext;

// What the platform publishes about its legal texts to anybody: the remote legal updates for a client build
// (GET "/api/v2/legal-updates"), the document texts on the legal web address ("/legal/releases/<revision>.html")
// and the account termination agreement ("/legal/termination.html").
class LegalUpdateResource final {
public:
    static void registerRoutes(ServerContext &context, const LegalReleases &releases);
};
