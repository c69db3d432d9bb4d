#pragma once

#include "pages/companion/companion_benefits_tab_view.h"

// "?tab=income", "收入与提现": the cash balance, the withdrawal rules with "申请提现", the payout accounts, the
// withdrawal records with their appeals and the cash ledger.
class CompanionBenefitsIncomeTab final : public CompanionBenefitsTabView {
    Q_OBJECT

public:
    explicit CompanionBenefitsIncomeTab(CompanionBenefitsKit &kit, QWidget *parent = nullptr);

private:
    void addBalance();
    void addWithdrawal();
    void addRecords();
};
