#pragma once

#include "core/server_module.h"

// The membership payment orders as the order history reads them: GET "/me/payment-orders" (a filter of "all",
// "pending", "paid", "trial" or "refunded", pages of "limit" with an opaque "cursor") and
// GET "/me/payment-orders/:order_id" (also under "/windowed", where the client reads an order it holds in a fixed
// payment window). Purchases are display-only here, so the orders are the sample world's history of 13800000001
// (林小雨) in every state an order reaches, one of them with markup in its texts, the one awaiting payment with a
// fifteen-minute window that runs from its creation (so it is still open at the server's now), and the one the
// support sample's question is about; every other account has none.
class MembershipOrdersModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "membership_orders"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &, const Json &) override { }
    void registerRoutes(ServerContext &context) override;

private:
    Json m_world;
};
