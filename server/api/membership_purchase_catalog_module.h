#pragma once

#include "core/server_module.h"

// The membership purchase catalog as this desktop build reads it: GET "/membership/catalog" with the three cycles,
// none of them sellable here (purchases run only in the native iOS app), the order history open to queries and
// the shipped purchase legal revisions. Kept in the table membership_purchase_catalog (one row of switches).
class MembershipPurchaseCatalogModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "membership_purchase_catalog"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;
};
