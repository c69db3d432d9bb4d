#pragma once

#include "pages/companion/companion_benefits_tab_view.h"

// "?tab=coupons", "我的优惠券": the own coupons with their rules, use and cancellation, and the way to the mall.
class CompanionBenefitsCouponsTab final : public CompanionBenefitsTabView {
    Q_OBJECT

public:
    explicit CompanionBenefitsCouponsTab(CompanionBenefitsKit &kit, QWidget *parent = nullptr);
};
