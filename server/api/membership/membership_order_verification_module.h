#pragma once

#include "core/server_module.h"

#include <QHash>
#include <QString>

// An App Store purchase of 13800000001 (林小雨) that another build of the client (an iOS device) has just sent:
// GET "/me/payment-orders/mo-20261220-0027" answers that the platform is still verifying its payment for the
// first reads, and verified and delivered from then on, as the platform answers once the store confirmed it.
// The module counts the reads of each order it answers (the owner's only), so a client that reads the order
// again after a pause sees it change; nothing depends on the clock. Registered before the order history, whose
// route for one order would answer it otherwise; the history itself does not list it.
class MembershipOrderVerificationModule final : public ServerModule {
public:
    static constexpr const char *kOrderId = "mo-20261220-0027";
    // How many reads still find the payment being verified.
    static constexpr int kVerifyingReads = 3;

    [[nodiscard]] const char *name() const override { return "membership_order_verification"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &, const Json &) override { }
    void registerRoutes(ServerContext &context) override;

private:
    QHash<QString, int> m_reads;
};
