#pragma once

#include "core/server_module.h"

#include <memory>

class MembershipStore;

// What the purchase controller reads before a screen shows plans: the purchase eligibility of the signed-in user
// ("/me/membership", never eligible here) and the purchase catalog ("/membership/catalog", the display plans, not
// sellable on this platform, with the shipped legal revisions). It keeps no data of its own.
class MembershipPurchaseReadsModule final : public ServerModule {
public:
    MembershipPurchaseReadsModule();
    ~MembershipPurchaseReadsModule() override;

    [[nodiscard]] const char *name() const override { return "membership_purchase_reads"; }
    void createSchema(ServerContext &) override { }
    void seed(ServerContext &, const Json &) override { }
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<MembershipStore> m_members;
};
