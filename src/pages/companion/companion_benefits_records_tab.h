#pragma once

#include "pages/companion/companion_benefits_tab_view.h"

// "?tab=records", "邀请与奖励记录": the own invitations with their rewards and appeals, and the appeals' progress.
class CompanionBenefitsRecordsTab final : public CompanionBenefitsTabView {
    Q_OBJECT

public:
    explicit CompanionBenefitsRecordsTab(CompanionBenefitsKit &kit, QWidget *parent = nullptr);
};
