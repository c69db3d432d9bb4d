#pragma once

class CompanionServiceStates;
class CompanionWithdrawalStore;
struct ServerContext;

// The user's withdrawals ("/companion/withdrawals": the list, and an application with "amount_minor",
// "recipient_id" and "expected_version") and payout accounts ("/companion/withdrawal-recipients": the list,
// adding one, removing one, and "/companion/withdrawal-recipients/:id/default"). Open while the service is on or
// keeps only history.
class CompanionWalletResource final {
public:
    static void registerRoutes(ServerContext &context, const CompanionServiceStates &states, CompanionWithdrawalStore &withdrawals);
};
