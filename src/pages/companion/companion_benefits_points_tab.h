#pragma once

#include "pages/companion/companion_benefits_tab_view.h"

// "?tab=points", "我的积分": the points card and the points ledger.
class CompanionBenefitsPointsTab final : public CompanionBenefitsTabView {
    Q_OBJECT

public:
    explicit CompanionBenefitsPointsTab(CompanionBenefitsKit &kit, QWidget *parent = nullptr);
};
