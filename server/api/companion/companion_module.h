#pragma once

#include "core/server_module.h"

#include <memory>

class CompanionBenefitStore;
class CompanionClaimStore;
class CompanionBookingActionStore;
class CompanionChangeStore;
class CompanionDirectDemandStore;
class CompanionReserveStore;
class CompanionInvitationStore;
class CompanionReplacementStore;
class CompanionRows;
class CompanionServiceStates;
class CompanionStaffStore;
class CompanionStore;
class CompanionWallet;
class CompanionWithdrawalStore;

// The companion service as the client reads it: its status per account (on, history only or off), a small
// catalogue, the sample world's bookings, and the benefits and wallet: points and cash with their ledger,
// coupons, the points mall, invitations and rewards, withdrawals and payout accounts. Booking writes point to
// the phone app.
class CompanionModule final : public ServerModule {
public:
    CompanionModule();
    ~CompanionModule() override;

    [[nodiscard]] const char *name() const override { return "companion"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

    // The phone of the sample account whose points ledger is long (about 60 entries) and can be made longer.
    static constexpr const char *kLedgerSamplePhone = "13800000001";
    // Gives that account's points ledger at least `total` entries (older ones that leave the balance as it is),
    // for benchmarks; answers how many were added. The server's "--companion-ledger" option calls it.
    static qint64 extendSampleLedger(ServerContext &context, qint64 total);

private:
    Json m_world;
    std::unique_ptr<CompanionStore> m_store;
    std::unique_ptr<CompanionRows> m_rows;
    std::unique_ptr<CompanionServiceStates> m_states;
    std::unique_ptr<CompanionWallet> m_wallet;
    std::unique_ptr<CompanionBenefitStore> m_benefits;
    std::unique_ptr<CompanionInvitationStore> m_invitations;
    std::unique_ptr<CompanionWithdrawalStore> m_withdrawals;
    std::unique_ptr<CompanionStaffStore> m_staff;
    std::unique_ptr<CompanionClaimStore> m_claims;
    std::unique_ptr<CompanionBookingActionStore> m_bookingActions;
    std::unique_ptr<CompanionChangeStore> m_changes;
    std::unique_ptr<CompanionDirectDemandStore> m_directDemands;
    std::unique_ptr<CompanionReserveStore> m_reserve;
    std::unique_ptr<CompanionReplacementStore> m_replacements;
};
