#pragma once

#include "core/server_module.h"

// The membership payment orders as the order history reads them: GET "/me/payment-orders" (a filter of "all",
// "pending", "paid", "trial" or "refunded", pages of "limit" with an opaque "cursor") and
// GET "/me/payment-orders/:order_id" (also under "/windowed", where the client reads an order it holds in a fixed
// payment window). Purchases are display-only here, so the orders are the sample world's history of 13800000001
// (林小雨) in every state an order reaches, one of them with markup in its texts, the one awaiting payment with a
// fifteen-minute window that runs from its creation a few minutes before the world was seeded (so it is still open
// for a while after), and the one the support sample's question is about; every other account has none. Their
// times are fixed by the seeding, the same at every read; only "server_time" is the read's.
class MembershipOrdersModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "membership_orders"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &, const Json &) override { }
    void registerRoutes(ServerContext &context) override;

private:
    Json m_world;
};
