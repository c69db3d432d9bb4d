#pragma once

#include "core/server_module.h"

#include <memory>

class MembershipStore;

// What the membership purchase screens read on this display-only platform: GET "/me/membership" (the signed-in
// user's membership, as "/me/membership-status" gives it in the production environment) and
// GET "/membership/catalog" (the three cycles with their display prices; sales, restore and subscription
// management switched off, queries on, the shipped membership legal revisions). The members are the sample world's,
// kept by the membership module.
class MembershipPurchaseReadsModule final : public ServerModule {
public:
    MembershipPurchaseReadsModule();
    ~MembershipPurchaseReadsModule() override;

    [[nodiscard]] const char *name() const override { return "membership_purchase_reads"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &, const Json &) override { }
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<MembershipStore> m_members;
};
