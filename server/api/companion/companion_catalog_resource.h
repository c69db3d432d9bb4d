#pragma once

class CompanionServiceStates;
class CompanionStore;
struct ServerContext;

// The bookable companion products ("/companion/products", "/companion/products/:id") and the products a
// demand may start from ("/companion/demand-options"), under both API versions, while the service is on.
class CompanionCatalogResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, const CompanionStore &store);
};
