#pragma once

class Database;
struct ServerContext;

// GET "/me/payment-orders/:order_id": one membership order of the signed-in user; another user's order, or one
// that does not exist, is "not found". Sample orders of the first sample member: a delivered yearly purchase and
// a monthly one whose payment is still being verified.
class MembershipOrderDetailResource final {
public:
    static void createSchema(Database &db);
    static void seed(Database &db, qint64 nowMs);
    static void registerRoutes(ServerContext &context);
};
