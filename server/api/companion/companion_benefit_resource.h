#pragma once

class CompanionBenefitStore;
class CompanionServiceStates;
class CompanionWallet;
struct ServerContext;

// The signed-in user's points and coupons as the benefits pages read them: the account
// ("/companion/benefits/account"), the ledger ("/companion/benefits/ledger?asset=points|cash"), the coupons with
// the cancellation of a redemption ("/companion/coupons/:id/redemption-cancellations"), the mall with its
// redemptions ("/companion/mall/items/:id/redemptions") and the appeals ("/companion/benefits/appeals"). The mall
// needs the service on; the rest stays open while it keeps only history.
class CompanionBenefitResource final {
public:
    static void registerRoutes(
        ServerContext &context, const CompanionServiceStates &states, CompanionWallet &wallet, CompanionBenefitStore &benefits);
};
